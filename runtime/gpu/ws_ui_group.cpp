// Grouping of UI items: neighbours that touch (or share a family within the
// join gap) form one group by union-find, and each group gets the anchor
// of its box: the picture's left edge, centre or right edge, or the box's
// own centre when items stay in place.
#include <algorithm>
#include <vector>

#include "gpu/ws_prepass.h"

namespace {

// Widest horizontal gap, in the units of x and w, that can still join two items lying side by
// side.
constexpr int32_t kJoinGap = 24;
constexpr int32_t kTouch = 4;

// Distance between two spans, 0 when they overlap or just meet: 0..10 and 13..20 give 3.
int32_t gap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    if (a1 < b0) return b0 - a1;
    if (b1 < a0) return a0 - b1;
    return 0;
}

// Six times the box centre is compared with 2W and 4W, so the thirds of the picture are tested
// without rounding. With W = 320, a centre below 106.67 gives 0, above 213.33 gives 320, and
// anything between, limits included, gives 160.
int32_t edge_anchor(int32_t left, int32_t right, int32_t W) {
    const int64_t e = 3 * (int64_t)left + 3 * (int64_t)right;
    return e < 2 * (int64_t)W ? 0 : e > 4 * (int64_t)W ? W : W / 2;
}

struct Groups {
    std::vector<uint32_t> up;
    uint32_t find(uint32_t i) {
        uint32_t r = i;
        while (up[r] != r) r = up[r];
        // Second pass points every entry on the walked path straight at the root, which shortens
        // later walks.
        while (up[i] != r) {
            const uint32_t n = up[i];
            up[i] = r;
            i = n;
        }
        return r;
    }
    // The second root goes under the first, so a root need not be the lowest index: after join(0,
    // 2), join(1, 2) makes 1 the root of all three.
    void join(uint32_t a, uint32_t b) {
        const uint32_t ra = find(a), rb = find(b);
        if (ra != rb) up[rb] = ra;
    }
};

}  // namespace

extern "C" {

// Same test as edge_anchor with right = x + w, widened before anything is added.
int32_t ws_ui_anchor_for_bounds(int32_t x, int32_t w, int32_t W) {
    const int64_t e = 6 * (int64_t)x + 3 * (int64_t)w;
    return e < 2 * (int64_t)W ? 0 : e > 4 * (int64_t)W ? W : W / 2;
}

void ws_ui_group_assign(WsUiGroupItem* it, int n, int32_t W, int dense, int in_place) {
    if (!it || n <= 0 || W <= 0) return;
    // Dense layouts skip grouping: each item is its own root at the picture's centre, whatever
    // in_place says.
    if (dense) {
        for (int i = 0; i < n; ++i) {
            it[i].anchor = W >> 1;
            it[i].root = (uint32_t)i;
        }
        return;
    }
    Groups g;
    try {
        g.up.resize((size_t)n);
    } catch (...) {
        // Without memory for the links, each item stands alone and is anchored by its own box.
        for (int i = 0; i < n; ++i) {
            it[i].anchor = in_place ? it[i].x + it[i].w / 2 : edge_anchor(it[i].x, it[i].x + it[i].w, W);
            it[i].root = (uint32_t)i;
        }
        return;
    }
    for (int i = 0; i < n; ++i) g.up[(size_t)i] = (uint32_t)i;
    auto overlap_x = [&](const WsUiGroupItem& a, const WsUiGroupItem& b) { return a.x < b.x + b.w && b.x < a.x + a.w; };
    for (int a = 0; a + 1 < n; ++a) {
        const WsUiGroupItem& A = it[a];
        for (int b = a + 1; b < n; ++b) {
            const WsUiGroupItem& B = it[b];
            const bool same = A.key == B.key;
            const int32_t vg = gap(A.y, A.y + A.h, B.y, B.y + B.h);
            const int32_t hg = gap(A.x, A.x + A.w, B.x, B.x + B.w);
            bool join;
            // Items overlapping in x join when nearly touching vertically, or at any height with
            // the same key. Side by side, different keys join only as neighbours in the array, so
            // the caller's order matters.
            if (overlap_x(A, B))
                join = vg <= kTouch || same;
            else if (b == a + 1)
                join = hg <= kJoinGap && (same || vg <= kTouch);
            else
                join = same && hg <= kJoinGap;
            if (join) g.join((uint32_t)a, (uint32_t)b);
        }
    }
    // Extents are kept in the root's slot; the extreme start values let the first member set both
    // ends.
    std::vector<int32_t> lo((size_t)n, INT32_MAX), hi((size_t)n, INT32_MIN);
    for (int i = 0; i < n; ++i) {
        const uint32_t r = g.find((uint32_t)i);
        lo[r] = std::min(lo[r], it[i].x);
        hi[r] = std::max(hi[r], it[i].x + it[i].w);
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t r = g.find((uint32_t)i);
        it[i].root = r;
        it[i].anchor = in_place ? lo[r] + (hi[r] - lo[r]) / 2 : edge_anchor(lo[r], hi[r], W);
    }
}

}  // extern "C"
