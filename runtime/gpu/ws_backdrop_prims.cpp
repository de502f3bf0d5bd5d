// Backdrop primitives of native-wide mode: which primitive belongs to the
// 2D backdrop the back end stretches over the wide surface (background
// tags, the per-frame backdrop phase, textured edge fill, the debugging
// selection), the host-built backdrop packets, the repeat reveal that
// draws tagged repeating tiles into the strips, and the per-frame measure
// of whether a full-screen 2D backdrop leaves the strips uncovered.
#include <string.h>

#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_nw.h"
#include "gpu/ws_tags.h"
#include "psx_memory.h"

// Each GP0 primitive is judged in ws_prim_in_backdrop from its packet address, its command byte
// and the state kept in s_bk, while ws_bg_phase_note ends the frame's backdrop phase at the first
// shaded polygon. The host packet lookup and the repeat reveal work from the same packet address.
// Separately, ws_bdx_evaluate measures the column masks gathered in ws_bdx and stores its verdict
// in that record, and ws_bdx_sustained_reveal reads it back in later frames. The per-frame values
// restart when the stored frame number differs from the current one, so no explicit start-of-frame
// call is needed for them.
int32_t g_ws_tex_edge_pct = 0;

static_assert(sizeof(WsBackdropEvaluation) <= sizeof(WsBackdropColumns::evaluation), "no room for the results");

namespace ws {

namespace {

constexpr uint32_t kNoSource = 0xFFFFFFFFu;
constexpr uint32_t kMarkerBias = 667532729u;

// The switches and the debugging selection stay until a setter or bdx_reset changes them. The
// match counters belong to the frame in match_frame, and the latched pair holds the totals taken
// at the last snapshot.
struct Backdrop {
    int32_t phase_backdrop, textured_edges, flat_backdrop;
    int32_t dbg_mode;
    uint32_t dbg_lo, dbg_hi, dbg_clut;
    uint32_t match_frame, match_n, match_tagged, latched_n, latched_tagged;
    uint32_t src_frame, src_lo, src_hi;
};
Backdrop s_bk;

uint32_t now() { return (uint32_t)s_frame_count; }
uint32_t source() { return gpu::fifo.gp0_cmd_source_addr; }
bool nw_scene() { return ws_mode == 2 && scene_wide(); }
// Rounds toward minus infinity where plain division rounds toward zero: floor_div(-1, 8) is -1,
// not 0. The divisor must be positive. Columns and tile copies left of the origin depend on this.
int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool world_role() {
    const WsPrimitiveRole* r = ws_current_role();
    return r && r->wide;
}

// A tag frame of 100 holds through frame 102. The test that now is not before the tag frame comes
// first because the difference is unsigned and would wrap to a huge value.
bool background_window() {
    const uint32_t frame = gpu_ws_background_tag_frame();
    return gpu_ws_background_tags_used() && now() >= frame && now() - frame <= 2;
}

// The frame's counters restart at its first primitive.
void frame_counters() {
    if (s_bk.match_frame == now()) return;
    s_bk.match_frame = now();
    s_bk.match_n = s_bk.match_tagged = 0;
}

bool is_tagged() { return ws_mode != 0 && source() != kNoSource && psx_ws_prim_is_tagged(); }

int debug_select(uint32_t cmd) {
    const uint32_t* b = gpu::fifo.gp0_cmd_buf;
    // Bit 2 of a polygon command means textured. Of the rectangles, the variable-size commands
    // 0x64 to 0x67 count as textured here.
    const bool textured = (cmd >= 0x20 && cmd <= 0x3F && (cmd & 4)) || (cmd >= 0x64 && cmd <= 0x67);
    const bool tagged = is_tagged();
    bool sel = false;
    switch (s_bk.dbg_mode) {
    case 1: {
        // The segment bits are dropped so that a cached and an uncached address of the same word
        // compare equal. Both bounds are inclusive, but an empty or reversed range selects
        // nothing.
        const uint32_t p = source() & 0x1FFFFFFFu;
        sel = s_bk.dbg_lo < s_bk.dbg_hi && p >= s_bk.dbg_lo && p <= s_bk.dbg_hi;
        break;
    }
    // Word 2 of a textured polygon or rectangle carries the CLUT id in its upper half, whether or
    // not the polygon is shaded.
    case 2: sel = textured && (b[2] >> 16) == (s_bk.dbg_clut & 0xFFFF); break;
    case 3: sel = textured && ((b[4] >> 16) & 0x1FF) == (s_bk.dbg_clut & 0x1FF); break;
    case 4: sel = tagged; break;
    case 5: sel = textured && !tagged; break;
    case 6: sel = textured; break;
    case 7: sel = true; break;
    case 8: sel = !textured; break;
    default: break;
    }
    if (!sel) return 0;
    frame_counters();
    ++s_bk.match_n;
    if (tagged) ++s_bk.match_tagged;
    return 1;
}

}  // namespace

void bdx_reset() {
    s_bk = Backdrop{};
    // No real frame is expected to carry this stamp, so frame 0 also counts as new. With a zero
    // stamp the source range would look already started and its lower bound would stay 0.
    s_bk.match_frame = s_bk.src_frame = 0xFFFFFFFFu;
    g_ws_tex_edge_pct = 0;
}

}  // namespace ws

using namespace ws;

extern "C" {

int gpu_ws_set_nw_phase_backdrop(int on) { return s_bk.phase_backdrop = on != 0; }
int gpu_ws_set_nw_textured_edges(int on, int percent) {
    g_ws_tex_edge_pct = percent;
    return s_bk.textured_edges = on != 0;
}
int gpu_ws_set_nw_flat_backdrop(int on) { return s_bk.flat_backdrop = on != 0; }
int gpu_ws_nw_flat_backdrop_enabled(void) { return s_bk.flat_backdrop; }

void gpu_ws_set_debug_selection(int mode, uint32_t lo, uint32_t hi, uint32_t clut) {
    // A mode outside 0 to 8 becomes 0, which turns the selection off and lets the normal rules
    // decide again.
    s_bk.dbg_mode = mode >= 0 && mode <= 8 ? mode : 0;
    s_bk.dbg_lo = lo & 0x1FFFFFFFu;
    s_bk.dbg_hi = hi & 0x1FFFFFFFu;
    s_bk.dbg_clut = clut & 0xFFFF;
}

void gpu_ws_get_debug_selection(int* mode, uint32_t* lo, uint32_t* hi, uint32_t* clut) {
    if (mode) *mode = s_bk.dbg_mode;
    if (lo) *lo = s_bk.dbg_lo;
    if (hi) *hi = s_bk.dbg_hi;
    if (clut) *clut = s_bk.dbg_clut;
}

// A shaded polygon, command 0x30 to 0x3F, ends the backdrop phase for the rest of the frame. The
// flag is tied to its frame number, and ws_prim_in_backdrop does the same restart, so either
// function may be the first to run in a frame.
void ws_bg_phase_note(uint32_t cmd) {
    if (now() != s_bg_phase_frame) {
        s_bg_phase_frame = now();
        s_bg_phase_over = 0;
    }
    if (cmd >= 0x30 && cmd <= 0x3F) {
        s_bg_phase_over = 1;
        ws_last_3d_stamp = (int32_t)now();
    }
}

// Returns 0 for an ordinary primitive, 1 for a backdrop primitive and 2 for a textured polygon
// taken by the edge fill. The order of the tests is the priority: background tag, debugging
// selection, world role, textured edges, then phase and tags.
int ws_prim_in_backdrop(void) {
    const gpu::GpuFifo& f = gpu::fifo;
    const uint32_t P = source(), cmd = f.gp0_cmd_buf[0] >> 24;
    // The mask accepts word-aligned addresses in the first 2 MB of any segment: 0x800971F8 passes,
    // while the scratchpad at 0x1F800000 does not. A hit returns at once, so such a primitive
    // enters neither the source range nor the debugging counters.
    if (ws_mode == 2 && background_window() && !gpu_ws_present_native_43() && P != kNoSource &&
        f.gp0_words_needed >= 1 && f.gp0_words_needed <= 12 && (P & 0x1FE00003u) == 0) {
        if (ws_background_tag()) return 1;
    }
    if (P != kNoSource) {
        if (s_bk.src_frame != now()) {
            s_bk.src_frame = now();
            s_bk.src_lo = s_bk.src_hi = P;
        }
        s_bk.src_lo = P < s_bk.src_lo ? P : s_bk.src_lo;
        s_bk.src_hi = P > s_bk.src_hi ? P : s_bk.src_hi;
    }
    // Any non-zero mode replaces the rules below completely: what it does not select is reported
    // as ordinary, even if it is tagged.
    if (s_bk.dbg_mode) return debug_select(cmd);
    if (world_role()) return 0;
    // Tested before the phase, so textured polygons still get 2 after the first shaded polygon of
    // the frame.
    if (s_bk.textured_edges && cmd >= 0x20 && cmd <= 0x3F && (cmd & 4)) return 2;
    if (now() != s_bg_phase_frame) {
        s_bg_phase_frame = now();
        s_bg_phase_over = 0;
    }
    // With this switch on, everything before the first shaded polygon is backdrop, tagged or not.
    // With it off, a primitive must come before that polygon and also carry a tag.
    if (s_bk.phase_backdrop) return s_bg_phase_over ? 0 : 1;
    if (s_bg_phase_over) return 0;
    return is_tagged() ? 1 : 0;
}

int gpu_ws_background_stretch_active(void) { return nw_scene() && background_window(); }

int gpu_ws_background_requires_full_composite(void) {
    return ws_mode == 2 && wider_than_43() &&
           (gpu_ws_background_tags_used() || s_bk.phase_backdrop || s_bk.flat_backdrop);
}

// Latches the totals and clears the running ones, so that gpu_ws_debug_matches reports a finished
// count and not one that is still growing.
void psx_ws_dbg_gate_frame_snapshot(void) {
    s_bk.latched_n = s_bk.match_n;
    s_bk.latched_tagged = s_bk.match_tagged;
    s_bk.match_n = s_bk.match_tagged = 0;
}

void gpu_ws_debug_matches(uint32_t* selected, uint32_t* tagged) {
    if (selected) *selected = s_bk.latched_n;
    if (tagged) *tagged = s_bk.latched_tagged;
}

// Returns the physical address of the 32-byte arena slot the current packet belongs to, or 0. The
// packet address points 4 bytes into its slot: with the base at 0x100000, 0x100024 gives offset
// 0x20, the second slot, and the result 0x100020.
uint32_t ws_bg2d_host_packet(void) {
    if (!g_bg2d_host_size) return 0;
    const uint32_t P = source();
    if (P == kNoSource) return 0;
    const uint32_t p = P & 0x1FFFFFFFu, base = g_bg2d_host_base & 0x1FFFFFFFu;
    // These tests keep the unsigned subtractions below from wrapping. An address of 4 is refused
    // because its slot would start at 0, which is the answer for no slot.
    if (p < base + 4 || p == 4 || g_bg2d_host_size < 32) return 0;
    const uint32_t off = p - base - 4;
    if (off % 32 || off > g_bg2d_host_size - 32) return 0;
    uint32_t marker = 0;
    if (!psx_peek_word(p + 24, &marker)) return 0;
    // The biased sum wraps so that two consecutive marker values become 0 and 1, and the mask
    // makes bit 31 of the marker irrelevant. The marker is the last word of the slot, at offset
    // 28.
    if (((marker + kMarkerBias) & 0x7FFFFFFFu) >= 2) return 0;
    return p - 4;
}

// The results live in the record's own bytes (copied with it by the
// render-pass checkpoint), which are not aligned for them: copied in and out.
WsBackdropEvaluation ws_bdx_result(void) {
    WsBackdropEvaluation r;
    memcpy(&r, ws_bdx.evaluation, sizeof r);
    return r;
}
void ws_bdx_result_set(const WsBackdropEvaluation* r) {
    if (r) memcpy(ws_bdx.evaluation, r, sizeof *r);
}

void ws_bdx_evaluate(void) {
    const WsBackdropColumns& b = ws_bdx;
    const int32_t E = b.margin, W = b.width, Hb = b.height;
    if (!b.valid || b.rects <= 0 || E <= 0 || W <= 0 || Hb <= 0) return;
    WsBackdropEvaluation r = ws_bdx_result();
    // Its destructor writes the results back on every return below, so each early exit only has to
    // set its fields. It comes after the input test, so an unusable record leaves the earlier
    // results as they were.
    struct Store {
        WsBackdropEvaluation& r;
        ~Store() { ws_bdx_result_set(&r); }
    } store{r};
    const int32_t base = b.origin, NC = b.columns, R = b.bands;
    // Finds the 8-pixel columns whose edges lie nearest to the native area. With an origin of -64
    // and a width of 320, g is 67 / 8 = 8 and f is 387 / 8 = 48, so columns 8 to 47 are inside.
    const int32_t g = floor_div(3 - base, 8), f = floor_div(W - base + 3, 8);
    const int32_t lo = g > 0 ? g : 0, hi = f < NC ? f : NC;
    // The case of 32 bands is separate because shifting a 32-bit value by 32 is undefined.
    const uint32_t M = R >= 32 ? 0xFFFFFFFFu : (1u << R) - 1u;
    int64_t covered = 0;
    int32_t row_count[32] = {};
    for (int32_t c = lo; c < hi; ++c) {
        const uint32_t m = b.mask[c] & M;
        covered += __builtin_popcount(m);
        for (int32_t k = 0; k < 32; ++k)
            if (m >> k & 1u) ++row_count[k];
    }
    r.frame = b.frame;
    r.rects = b.rects;
    r.min_x = b.min_x;
    r.max_x = b.max_x;
    r.margin = E;
    ++r.evaluations;
    const int64_t cells = hi > lo ? (int64_t)(hi - lo) * R : 0;
    if (cells == 0) {
        r.full = r.reveal = r.inside_pct = r.left_pct = r.right_pct = 0;
        return;
    }
    r.inside_pct = (int32_t)(covered * 100 / cells);
    // Under 90 percent inside there is no full-screen backdrop, so gaps at the sides mean nothing.
    // For 40 columns and 30 bands, 1080 of the 1200 cells must be covered.
    if (covered * 100 < cells * 90) {
        r.full = r.reveal = r.left_pct = r.right_pct = 0;
        return;
    }
    r.full = 1;
    r.reveal = 0;
    uint32_t full_rows = 0;
    int32_t n = 0;
    // Only bands that are themselves 90 percent covered inside are required of the strips. A band
    // the backdrop leaves empty in the middle must not count as a hole at the side.
    for (int32_t k = 0; k < R && k < 32; ++k)
        if ((int64_t)row_count[k] * 100 >= (int64_t)(hi - lo) * 90) full_rows |= 1u << k, ++n;
    bool side_open = false;
    auto side = [&](int32_t c0, int32_t c1) {
        int64_t total = 0, got = 0;
        for (int32_t c = c0; c < c1; ++c) {
            total += n;
            got += __builtin_popcount(full_rows & b.mask[c]);
        }
        // One missing cell opens the side, whatever the percentage says. A side without columns to
        // test reports 100 and is judged by the reach tests below.
        if (got < total) side_open = true;
        return total ? (int32_t)(got * 100 / total) : 100;
    };
    if (NC > 0) {
        r.left_pct = side(0, g < NC ? g : NC);
        r.right_pct = lo < NC ? side(hi, NC) : 100;
    } else {
        r.left_pct = r.right_pct = 100;
    }
    // Columns exist only within the grid, so a strip reaching beyond it has no cells to fail. The
    // side is short when neither the grid nor the drawn rectangles reach the outer edge of the
    // strip.
    const bool left_short = -E < (base < b.min_x ? base : b.min_x);
    const int64_t right_end = (int64_t)base + 8 * (int64_t)NC;
    const bool right_short = (right_end > b.max_x ? right_end : b.max_x) < (int64_t)E + W;
    if (!side_open && !left_short && !right_short) return;
    r.reveal = 1;
    ++r.reveals;
    // Two reveals at most 6 frames apart count as sustained, for example at frames 100 and 104.
    // The flag is not cleared by a later isolated reveal, so the frame of the last sustained one
    // is kept as well.
    if (r.revealed_before && b.frame - r.last_reveal_frame <= 6) {
        r.sustained = 1;
        r.last_sustained_frame = b.frame;
    }
    r.revealed_before = 1;
    r.last_reveal_frame = b.frame;
}

int ws_bdx_sustained_reveal(void) {
    const WsBackdropEvaluation r = ws_bdx_result();
    // Equal frames show that the latest reveal was itself a sustained one, and the answer lapses 6
    // frames after it.
    return r.sustained && r.last_reveal_frame == r.last_sustained_frame && now() - r.last_reveal_frame <= 6;
}

void ws_repeat_textured_rect_reveal(int32_t x, int32_t y, int32_t w, int32_t h, int u, int v, int clut_x,
                                    int clut_y) {
    using namespace gpu;
    if (!nw_scene()) return;
    int32_t key = 0;
    // The drawing area must be a known viewport target or start at a tracked frame buffer, so
    // drawing into other places in video memory is not repeated.
    if (!ws_local_viewport_draw_target(&key) && !ws_display_viewport_draw_target(&key)) {
        bool tracked = false;
        for (int i = 0; i < disp.ws_fb_n; ++i) tracked |= (int32_t)disp.ws_fb_base[i] == draw_area_left;
        if (!tracked) return;
    }
    const int32_t E = ws_nw_offset(), W = ws_disp_w(), left = draw_area_left;
    if (E <= 0 || source() == kNoSource || draw_area_right - left + 1 != W) return;
    const WsPacketTagEx* tag = ws_repeat_rect_tag();
    if (!tag) return;
    const int32_t T = tag->value;
    if (T < 1 || T > 4096) return;
    x += draw_offset_x;
    y += draw_offset_y;
    // The limits keep the copy arithmetic small and the texel span inside one 256-texel row.
    if (x < -8192 || x > 8192 || w < 1 || w > 256 || u + w > 256 || W > 1024 || left >= 1024 || E > 2048) return;
    const int32_t I = floor_div(x + E + w - left - 1, T), J = floor_div(left + W + E - x - 1, T);
    if (J < -I || I + J > 127) return;
    struct Segment {
        int32_t x, w, u;
    };
    Segment seg[129];
    int n = 0;
    const int32_t strips[2][2] = {{left - E, left}, {left + W, left + W + E}};
    for (int32_t i = -I; i <= J; ++i) {
        const int32_t K = x + i * T;
        for (const auto& s : strips) {
            const int32_t a = K > s[0] ? K : s[0], e = K + w < s[1] ? K + w : s[1];
            if (e <= a) continue;
            if (n == 129) return;
            // The texture start moves by the amount cut off on the left. In that example copy -1
            // starts at -64, is cut to -53, and so begins 11 texels further in and is 53 wide.
            seg[n++] = Segment{a, e - a, a + u - K};
        }
    }
    // All segments are gathered before the first draw, so an excessive count draws nothing instead
    // of a partial row.
    if (n > 128) return;
    WsView view{};
    ws_view_packet(&view);
    const int32_t S = view.shift;
    // A shifted view needs the clip range widened on the side the shift exposes: to the left for a
    // positive shift, to the right for a negative one.
    const int32_t clip0 = left - E - (S > 0 ? S : 0), clip1 = left + W + E - (S < 0 ? S : 0) - 1;
    if (!(draw_area_top < y + h && draw_area_bottom >= y)) return;
    const int page = (int)current_texpage();
    for (int k = 0; k < n; ++k) {
        const Segment& s = seg[k];
        if (s.w <= 0 || h == 0) continue;
        if (s.x + s.w - 1 < clip0 || s.x > clip1) continue;
        gr_draw_textured_rect(s.x, y, s.w, h, s.u, v, clut_x, clut_y, page);
    }
}

}  // extern "C"
