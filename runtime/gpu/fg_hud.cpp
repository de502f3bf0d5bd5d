// HUD matching: list B's screen-space primitives are expected in list A's
// drawing order, with a few of list A's skipped between two matches.
#include "gpu/fg_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Pairs screen-space primitives with a cursor that only runs forward through list A, then moves
// the pairs that shifted a little. One entry point writes into the caller's arrays; the other runs
// the same matcher on scratch copies and reads the result off the coordinates that changed. The
// matcher writes only moved primitives, so its output arrays must already hold list B's positions.
bool screen_space(const FgPrim& p) { return !p.src[0] && !p.src[1] && !p.src[2]; }

// Unmatched screen-space primitives of list A passed over before giving up.
constexpr int kLookAhead = 8;

void match(const FgPrimList* list_b, const FgPrimList* list_a, float t, float* out_x, float* out_y, float max_move)
{
    // A failed search leaves the cursor where it was, so one extra primitive in list B does not
    // cost the following ones their partners.
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < list_b->length; ++i) {
        const FgPrim& b = list_b->prims[i];
        if (!screen_space(b) || cursor >= list_a->length) continue;
        int misses = 0;
        uint32_t k = cursor;
        for (; k < list_a->length; ++k) {
            const FgPrim& a = list_a->prims[k];
            if (!screen_space(a)) continue;
            if (a.key == b.key && a.view_key == b.view_key) break;
            // The eighth mismatch ends the search, so at most seven can precede a match; projected
            // primitives are skipped uncounted.
            if (++misses >= kLookAhead) {
                k = list_a->length;
                break;
            }
        }
        if (k >= list_a->length) continue;
        // The partner is used up even if the pair is rejected below for its distance.
        cursor = k + 1;
        const FgPrim& a = list_a->prims[k];
        float dx[3], dy[3];
        bool moved = false, too_far = false;
        for (int v = 0; v < 3; ++v) {
            dx[v] = a.sx[v] - b.sx[v], dy[v] = a.sy[v] - b.sy[v];
            moved |= dx[v] != 0 || dy[v] != 0;
            // A non-finite difference is no small move either.
            too_far |= !(std::fabs(dx[v]) <= max_move) || !(std::fabs(dy[v]) <= max_move);
        }
        // One corner out of range rejects the whole primitive, so it is never stretched.
        if (too_far || !moved) continue;
        for (int v = 0; v < 3; ++v) {
            out_x[3 * i + v] = b.sx[v] + t * dx[v];
            out_y[3 * i + v] = b.sy[v] + t * dy[v];
        }
    }
}

}  // namespace

void fg_hud_lerp(const FgPrimList* list_b, const FgPrimList* list_a, double t, float* out_x, float* out_y,
                 float max_move)
{
    // The negated comparisons also turn away a NaN t.
    if (!list_b || !list_a || !(t > 0) || !(t < 1)) return;
    match(list_b, list_a, float(t), out_x, out_y, max_move);
}

void fg_hud_match(const FgPrimList* list_b, const FgPrimList* list_a, float max_move, uint8_t* flags)
{
    if (!list_b || !flags) return;
    const uint32_t n = list_b->length;
    std::fill(flags, flags + n, 0);
    if (!list_a) return;
    // The extra element keeps the request above zero bytes for an empty list.
    float* x = static_cast<float*>(std::malloc((size_t(n) * 3 + 1) * sizeof(float)));
    float* y = static_cast<float*>(std::malloc((size_t(n) * 3 + 1) * sizeof(float)));
    if (x && y) {
        for (uint32_t i = 0; i < n; ++i)
            for (int v = 0; v < 3; ++v) x[3 * i + v] = list_b->prims[i].sx[v], y[3 * i + v] = list_b->prims[i].sy[v];
        match(list_b, list_a, 0.5f, x, y, max_move);
        for (uint32_t i = 0; i < n; ++i) {
            const FgPrim& p = list_b->prims[i];
            const float w = std::max({p.sx[0], p.sx[1], p.sx[2]}) - std::min({p.sx[0], p.sx[1], p.sx[2]});
            const float h = std::max({p.sy[0], p.sy[1], p.sy[2]}) - std::min({p.sy[0], p.sy[1], p.sy[2]});
            if (!(w <= 48 && h <= 48)) continue;
            for (int v = 0; v < 3; ++v)
                if (x[3 * i + v] != p.sx[v] || y[3 * i + v] != p.sy[v]) flags[i] = 1;
        }
    }
    std::free(x), std::free(y);
}
