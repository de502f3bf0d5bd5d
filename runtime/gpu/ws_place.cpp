// X-squash placement: with every projected vertex squashed towards the
// centre by S = xnum/xden, 2D elements are moved back so that they keep
// their size against the edge (or centre) they belong to. Explicit HUD
// anchors, screen tags (about an anchor or onto a span), the prepass's
// groups and untagged fixed-size sprites are placed here, called by GP0
// execution for the packet it is drawing.
#include <math.h>

#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_place.h"
#include "gpu/ws_prepass.h"
#include "gpu/ws_tags.h"
#include "psx_memory.h"

namespace ws {

namespace {

constexpr uint32_t kNoSource = 0xFFFFFFFFu;

struct Place {
    int64_t candidates = 0, transforms = 0;
};
Place s_place;

// Rounds halves away from zero, relying on division that truncates. At 3/4, 10 becomes 8 and -10
// becomes -8, so elements on either side of an anchor stay symmetric. The ratio must have a
// non-zero denominator; callers test squash first.
int32_t rnd(int32_t v) {
    const int32_t h = v >= 0 ? ws_xden / 2 : (-ws_xden) / 2;
    return (ws_xnum * v + h) / ws_xden;
}
int32_t width(int32_t w) {
    const int32_t s = (ws_xnum * w + ws_xden / 2) / ws_xden;
    // Never less than one pixel, so a very thin element does not vanish.
    return s < 1 ? 1 : s;
}
int32_t visible_height() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return d.visible_height ? d.visible_height : 240;
}
bool squash() { return ws_xnum != ws_xden && ws_xden != 0; }
// Mode 0 passes without asking about the scene; the other modes need a scene that is neither
// native nor shown at 4:3.
bool gate() { return ws_mode == 0 || (!native_scene() && !gpu_ws_present_native_43()); }

// f for proportional placement, 0 for plain.
double proportional() {
    if (!g_cfg.auto_ui_proportional || ws_mode == 2 || ws_xden <= 0) return 0;
    const double q = 1.3333333333333333 * ws_xnum / ws_xden;
    // f is used on y alone and together with the squash on x, so the element shrinks without
    // changing its shape. Returning 0 when q is 1 or more selects plain placement.
    return q < 1 ? sqrt(q) : 0;
}

int32_t shared_shift() {
    if (ws_shared_ui_copy < 0) return 0;
    const int32_t W = ws_disp_w();
    // Moves an item from the centre of the whole picture to the centre of one half: with W = 320,
    // copy 0 gets -80 and copy 1 gets +80.
    return (ws_shared_ui_copy == 1 ? (3 * W) / 4 : W / 4) - W / 2;
}

int32_t edge_base(int32_t side) {
    const int32_t X0 = ws_disp_x(), W = ws_disp_w();
    return side < 0 ? X0 : side > 0 ? X0 + W : X0 + W / 2;
}

// kGoOn lets the caller try the prepass item. The other two end the work: kPlaced means the
// vertices were moved, kUntouched that they must stay as they are.
enum Front { kGoOn, kPlaced, kUntouched };

// The explicit anchors and screen tags before the prepass items.
Front front(int32_t* xs, int n, int32_t* w) {
    int32_t side = 0, projected = 0;
    const bool g = gate();
    const bool hud = ws_explicit_hud_anchor_ex(&side, &projected) != 0;
    if (squash() && g && hud) {
        const int32_t B = edge_base(side);
        // A projected anchor only translates: its vertices were squashed already, and scaling them
        // again would make the element too narrow. Others are scaled about their edge, along with
        // the width if there is one.
        if (projected) {
            const int32_t s = ws_projected_hud_shift(B);
            for (int i = 0; i < n; ++i) xs[i] += s;
        } else {
            for (int i = 0; i < n; ++i) xs[i] = B + rnd(xs[i] - B);
            if (w) *w = width(*w);
        }
        return kPlaced;
    }
    // In mode 2 an anchored element is moved by ws_nw_hud_shift, so placing it here as well would
    // shift it twice.
    if (ws_mode == 2 && !gpu_ws_present_native_43() && hud) return kUntouched;
    if (ws_mode != 0 && gpu::fifo.gp0_cmd_source_addr != kNoSource && psx_ws_prim_is_tagged()) return kUntouched;
    return kGoOn;
}

void place_vertices(const WsUiItem& it, int32_t* xs, int32_t* ys, int n) {
    const double f = proportional();
    const int32_t A = it.anchor, V = it.vanchor, sh = shared_shift();
    for (int i = 0; i < n; ++i) {
        if (f > 0) {
            // At a ratio of 1/2, f is about 0.816: a vertex 100 pixels right of and 100 below the
            // anchors ends up 41 right and 82 below.
            xs[i] = A + (int32_t)lround((double)(xs[i] - A) * ws_xnum / ws_xden * f);
            ys[i] = V + (int32_t)lround((double)(ys[i] - V) * f);
        } else {
            xs[i] = A + rnd(xs[i] - A);
        }
        xs[i] += sh;
    }
    ++s_place.transforms;
}

bool covers_picture(int32_t l, int32_t r, int32_t t, int32_t b) {
    const int32_t X0 = ws_disp_x(), W = ws_disp_w();
    return l <= X0 && r >= X0 + W && t <= 0 && b >= visible_height();
}

}  // namespace

void place_reset() { s_place = Place{}; }
void place_debug(GpuWsDebug* r) {
    r->auto_ui_candidates = s_place.candidates;
    r->auto_ui_transforms = s_place.transforms;
    r->auto_ui_dense = ws_ui_dense();
    r->ui_prepass_rank = ws_ui_rank() == 0xFFFF ? -1 : (int32_t)ws_ui_rank();
}

}  // namespace ws

using namespace ws;

extern "C" {

// Finds the prepass item for the packet being drawn, or null. The result points into the prepass's
// own list, so use it at once and do not keep it.
const WsUiItem* ws_auto_ui_item(void) {
    const uint32_t P = gpu::fifo.gp0_cmd_source_addr;
    if (!g_cfg.auto_ui_squash || !squash() || !gate() || P == kNoSource) return nullptr;
    const uint32_t key = psx_gpu_packet_key(P);
    int32_t n = 0;
    const WsUiItem* items = ws_ui_items(&n);
    for (int32_t i = 0; i < n; ++i) {
        if (items[i].src != key) continue;
        const gpu::GpuFifo& f = gpu::fifo;
        // The address alone proves nothing, since the game may have rewritten the packet after the
        // prepass saw it. Length and hash must agree with the words being drawn; if not, the item
        // is invalidated and the packet stays unplaced.
        if (items[i].words == f.gp0_words_needed &&
            items[i].hash == gpu_ws_packet_hash(f.gp0_cmd_buf, f.gp0_words_needed)) {
            ++s_place.candidates;
            return &items[i];
        }
        ws_ui_invalidate(1, key);
        return nullptr;
    }
    return nullptr;
}

void ws_auto_ui_transform_part(int32_t* xs, int32_t* ys) {
    if (front(xs, 3, nullptr) != kGoOn) return;
    if (const WsUiItem* it = ws_auto_ui_item()) place_vertices(*it, xs, ys, 3);
}

void ws_auto_ui_transform_quad(int32_t* xs, int32_t* ys) {
    if (front(xs, 4, nullptr) != kGoOn) return;
    if (ws_axis_aligned_quad(xs, ys)) {
        int32_t l = xs[0], r = xs[0], t = ys[0], b = ys[0];
        for (int i = 1; i < 4; ++i) {
            l = xs[i] < l ? xs[i] : l, r = xs[i] > r ? xs[i] : r;
            t = ys[i] < t ? ys[i] : t, b = ys[i] > b ? ys[i] : b;
        }
        // Large pictures are not interface items. In a 320 by 240 display an axis-aligned quad of
        // 161 by 61 is already left alone, while one of 161 by 60 may still be placed.
        if (covers_picture(l, r, t, b) || (r - l > ws_disp_w() / 2 && b - t > visible_height() / 4)) return;
    }
    if (const WsUiItem* it = ws_auto_ui_item()) place_vertices(*it, xs, ys, 4);
}

int ws_auto_ui_transform_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    const Front fr = front(x, 1, w);
    // Only kPlaced reports success; for kUntouched the rectangle keeps its place and the caller
    // gets 0.
    if (fr != kGoOn) return fr == kPlaced;
    if (covers_picture(*x, *x + *w, *y, *y + *h)) return 0;
    if (!(*w <= ws_disp_w() / 2 || *h <= visible_height() / 4)) return 0;
    const WsUiItem* it = ws_auto_ui_item();
    if (!it) return 0;
    const double f = proportional();
    const int32_t A = it->anchor, V = it->vanchor;
    if (f > 0) {
        const double S = (double)ws_xnum / ws_xden;
        // Both edges are rounded and the size is taken from their difference, so neighbouring
        // rectangles that share an edge and an item still meet without a gap.
        const int32_t XL = (int32_t)lround((*x - A) * S * f), XR = (int32_t)lround((*x + *w - A) * S * f);
        const int32_t Y0 = (int32_t)lround((*y - V) * f), Y1 = (int32_t)lround((*y + *h - V) * f);
        *x = A + XL + shared_shift();
        *w = XR - XL > 1 ? XR - XL : 1;
        *y = V + Y0;
        *h = Y1 - Y0 > 1 ? Y1 - Y0 : 1;
    } else {
        *x = A + rnd(*x - A) + shared_shift();
        *w = width(*w);
    }
    ++s_place.transforms;
    return 1;
}

// Returns the new width, or 0 when the sprite was left alone. A tagged anchor comes first, then
// explicit anchors and prepass items, and last the position rule if ws_hud_sprt allows it.
int32_t ws_sprt_fixed_transform(int32_t* x, int32_t* y, int32_t size, int32_t* h) {
    if (!squash() || (ws_mode != 0 && !gate())) return 0;
    int32_t c = 0;
    if (!ws_tagged_anchor(&c)) {
        int32_t w = size;
        if (ws_auto_ui_transform_rect(x, y, &w, h)) return w;
        if (!ws_hud_sprt) return 0;
        const int32_t X0 = ws_disp_x(), W = ws_disp_w();
        // The same thirds as in the native-wide HUD shift, here choosing the anchor. With W = 320
        // and a ratio of 3/4, a 16-pixel sprite at x = 8 gives 96, below 640, so it is placed
        // about the left edge: x becomes 6 and the width 12.
        const int64_t e = 6 * (int64_t)(*x - X0) + 3 * (int64_t)size;
        c = X0 + (e < 2 * (int64_t)W ? 0 : e > 4 * (int64_t)W ? W : W / 2);
    }
    *x = c + rnd(*x - c);
    return width(size);
}

void ws_screen_transform_quad(int32_t* xs) {
    const WsScreenTag* t = ws_screen_tag();
    if (!t) return;
    // An empty or reversed span means the tag has a single anchor. This test also keeps R - L
    // above zero for the division below.
    if (t->span_lo >= t->span_hi) {
        for (int i = 0; i < 4; ++i) xs[i] = t->anchor_x + rnd(xs[i] - t->anchor_x);
        return;
    }
    const int32_t L = t->span_lo, R = t->span_hi;
    // Each end of the span is squashed about its own anchor, and points between are interpolated.
    // At 3/4, a span of 20 to 300 with anchors 0 and 320 becomes 15 to 305, and x = 160 stays at
    // 160.
    const int32_t L2 = t->lo_anchor + rnd(L - t->lo_anchor), R2 = t->hi_anchor + rnd(R - t->hi_anchor);
    for (int i = 0; i < 4; ++i) {
        const int64_t prod = (int64_t)(xs[i] - L) * (R2 - L2);
        const int64_t half = prod >= 0 ? (R - L) / 2 : (L - R) / 2;
        xs[i] = L2 + (int32_t)((prod + half) / (R - L));
    }
}

int32_t ws_projected_hud_shift(int32_t B) {
    auto P = [](int32_t v) { return v - rnd(v); };
    int32_t c = ws_disp_w() / 2;
    int32_t left = 0, width_ = 0;
    if (ws_local_viewport_cfg && ws_local_viewport_layout(&left, &width_, nullptr, nullptr)) c += left;
    // The distance the squash about the centre pulled point B inwards. At 3/4 with W = 320, the
    // right edge 320 lands at 280, and P(320) - P(160) = 80 - 40 gives the 40 that bring it back;
    // the left edge gets -40 and the centre 0.
    return P(B) - P(c);
}

}  // extern "C"
