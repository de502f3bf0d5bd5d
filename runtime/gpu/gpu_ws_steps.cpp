// The wide-picture steps of GP0 execution: the per-packet pre-steps (scene
// stamps, view and margin clears, census, overhang count, backdrop
// columns), the split-screen repeat, and the placement of fills, dividers,
// flat rectangles, quads and host backdrop sprites. The widescreen layer
// answers through its row (gpu_ws_hooks.h); every step is gated so that
// with the layer off nothing here reaches a wide-surface forwarder.
#include "gpu/gpu_ws_steps.h"

#include <stdio.h>
#include <stdlib.h>

#include "core/diag_sink.h"
#include "gpu/gpu_census.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "psx_memory.h"

extern "C" {
uint32_t s_bg_phase_frame = 0xFFFFFFFFu;
int32_t s_bg_phase_over;
int32_t ws_last_3d_stamp = -1000;
// An impossible frame number stands for no frame yet. At frame 0 the test against frame - 1 in
// ws_overhang_new_frame wraps to this value, but the count is still 0 then, so the previous count
// comes out as 0 all the same.
uint32_t ws_ovh_frame = 0xFFFFFFFFu;
// -1000 puts the stamps 1000 frames before frame 0, the same distance ws_reset_frame_records
// restores.
int32_t ws_ovh_count, ws_ovh_prev, ws_last_ovh_stamp = -1000, ws_sust_ovh_stamp = -1000;
// Indexed by the top row of the draw area. clear_frame holds the frame plus one, so its initial 0
// does not pass for a clear made in frame 0.
uint32_t clear_frame[512], clear_generation[512];
int32_t ws_shared_ui_copy = -1;
WsBackdropColumns ws_bdx;
}

namespace {

// Unsigned, so that the age now - then survives a wrap of the counter, and a stamp from a later
// frame gives a huge age that fails the "at most 2" tests.
uint32_t frame_now() { return (uint32_t)s_frame_count; }
// All ones marks a command word whose guest address is not known; lookups by packet address have
// to be skipped for it.
bool source_known() { return gpu::fifo.gp0_cmd_source_addr != 0xFFFFFFFFu; }
bool is_polygon(uint32_t cmd) { return cmd >= 0x20 && cmd <= 0x3F; }

// Bit 3 of a polygon command selects the quad. For lines it answers 2, and for rectangles the
// single corner.
int vertex_count(uint32_t cmd) {
    if (is_polygon(cmd)) return (cmd & 0x08) ? 4 : 3;
    if (cmd >= 0x40 && cmd <= 0x5F) return 2;
    return 1;
}

// Word index of vertex k of a drawing command: colour words come before
// every vertex but the first, texture words after each.
int vertex_word(uint32_t cmd, int k) {
    if (cmd >= 0x60) return 1;
    // Bit 2 means texture for polygons, not for lines, hence the range test.
    const int tex = cmd < 0x40 && (cmd & 0x04) ? 1 : 0, shaded = (cmd & 0x10) ? 1 : 0;
    // For a shaded textured quad, 0x3C, the stride is 3, so vertex 2 is at word 7: command,
    // vertex, texture, colour, vertex, texture, colour, vertex.
    return 1 + k * (1 + tex + shaded);
}

// Gives the first vertex and the X extent of the command. For lines and rectangles the extent
// stays at the first vertex, with neither the line's end nor the rectangle's width in it.
void vertex_xs(uint32_t cmd, int32_t* xmin, int32_t* xmax, int32_t* x0, int32_t* y0) {
    const int n = vertex_count(cmd);
    int32_t x, y;
    gpu::parse_vertex(gpu::fifo.gp0_cmd_buf[vertex_word(cmd, 0)], x0, y0);
    *xmin = *xmax = *x0;
    if (!is_polygon(cmd)) return;
    for (int k = 1; k < n; ++k) {
        gpu::parse_vertex(gpu::fifo.gp0_cmd_buf[vertex_word(cmd, k)], &x, &y);
        if (x < *xmin) *xmin = x;
        if (x > *xmax) *xmax = x;
    }
}

// An exact match with the left edge of a known frame buffer; a draw area that starts inside one
// does not count.
bool tracked_buffer(int32_t x) {
    for (int i = 0; i < gpu::disp.ws_fb_n; ++i)
        if ((int32_t)gpu::disp.ws_fb_base[i] == x) return true;
    return false;
}

// Tells whether the layer gave this packet the world role. Roles are keyed by the word before the
// command, which is the list node's own address when the command is the node's first word.
bool role_vouches(uint32_t source) {
    const uint32_t key = psx_gpu_packet_key(source - 4);
    // Unused entries have key 0, so a packet without a key must not reach the probe.
    if (!key) return false;
    for (uint32_t k = 0; k < 4; ++k) {
        // Open addressing over four neighbouring slots. The mask wraps the index at the table's
        // end and needs the table size to be a power of two.
        const WsPrimitiveRole& e = ws_primitive_roles[((key >> 2) + k) & (WS_ROLE_ENTRIES - 1)];
        // The first entry with the key decides: if it is stale or not wide, the remaining slots
        // are not tried.
        if (e.key == key) return frame_now() - e.frame <= 2 && e.wide;
    }
    return false;
}

// A current tag of this packet: same key, word count and hash.
bool packet_tagged(const WsPacketTag* table, uint32_t key, int words) {
    if (!key) return false;
    for (uint32_t k = 0; k < 8; ++k) {
        const WsPacketTag& e = table[((key >> 2) + k) & (WS_TAG_ENTRIES - 1)];
        if (e.key != key) continue;
        // The hash is compared last, so it is computed only for an entry that passed the cheap
        // tests. It catches a packet whose words were rewritten at the same address since it was
        // tagged.
        return e.valid && frame_now() - e.frame <= 2 && e.words == words &&
               e.hash == gpu_ws_packet_hash(gpu::fifo.gp0_cmd_buf, words);
    }
    return false;
}

// Without a state address the gate is open. With one, the guest word there must equal a listed
// value, so an unreadable address or an empty list keeps the gate shut.
bool state_gate_passes() {
    if (!ws_local_viewport_state_addr) return true;
    uint32_t word = 0;
    if (!psx_peek_word(ws_local_viewport_state_addr, &word)) return false;
    const int n = ws_local_viewport_state_value_count < 16 ? ws_local_viewport_state_value_count : 16;
    for (int i = 0; i < n; ++i)
        if (ws_local_viewport_state_values[i] == word) return true;
    return false;
}

// Both halves must have been seen recently, an age of at most 8 for each. The gate comes last
// because it may read guest memory.
bool split_screen_live() {
    return ws_local_viewport_cfg && gpu::disp.split_recent_left_age <= 8 && gpu::disp.split_recent_right_age <= 8 &&
           state_gate_passes();
}

// Clears stale margins when that is due, then hands the back end the view for this packet.
void prestep_view(uint32_t cmd) {
    const bool area = g_bg2d_host_size != 0;
    if (!ws_view_camera_addr && !ws_view_manual && !area) return;
    GpuWsView view = {0, 0, 0};
    g_gpu_ws->view_current(&view);
    const uint32_t frame = frame_now();
    const bool wide = gpu::ws_scene_wide();
    if (cmd >= 0x20 && cmd <= 0x7F &&
        (g_gpu_ws->view_enabled() || (area && wide && gpu::ws_width() <= 384))) {
        // The records have 512 rows, so a draw area top past them shares the last one.
        const int32_t row = gpu::draw_area_top > 511 ? 511 : gpu::draw_area_top;
        // With a host backdrop area the margins are cleared once per generation of that area;
        // without one, once per frame, and only if the view extends past a side.
        const bool due = area ? clear_generation[row] != g_bg2d_host_generation
                              : (view.left || view.right) && clear_frame[row] != frame + 1;
        // The records are written only when the clear is really made, so a draw into some other
        // part of VRAM leaves it due for the frame buffer.
        if (due && tracked_buffer(gpu::draw_area_left)) {
            clear_frame[row] = frame + 1;
            clear_generation[row] = g_bg2d_host_generation;
            gr_wide_clear_margins(gpu::draw_area_left, gpu::draw_area_top,
                                  gpu::draw_area_bottom - gpu::draw_area_top + 1, 0, 3);
        }
    }
    GpuWsView packet = {0, 0, 0};
    g_gpu_ws->view_packet(&packet);
    if (wide) {
        // Drops the segment bits so that mirrors of one address compare equal: 0x80012340 becomes
        // 0x00012340. The HUD range must therefore hold physical addresses, and with both bounds 0
        // it is empty.
        const uint32_t addr = gpu::fifo.gp0_cmd_source_addr & 0x1FFFFFFFu;
        bool zero = ws_nw_left_hud_packet_lo < ws_nw_left_hud_packet_hi && addr >= ws_nw_left_hud_packet_lo &&
                    addr < ws_nw_left_hud_packet_hi;
        // With a backdrop area on, a packet vouched for as world keeps its view without the layer
        // being asked for a HUD anchor.
        if (!zero && !(area && source_known() && role_vouches(gpu::fifo.gp0_cmd_source_addr))) {
            // an explicitly anchored HUD element is drawn without the view
            int32_t side = 0, extra = 0;
            zero = g_gpu_ws->explicit_hud_anchor_ex(&side, &extra) && g_gpu_ws->nw_offset() > 0;
        }
        if (zero) packet = GpuWsView{0, 0, 0};
    }
    // Sent even when the view is all zero, since otherwise the back end would keep the one set for
    // an earlier packet.
    gr_wide_set_view(g_gpu_ws->view_enabled(), packet.shift, packet.left, packet.right);
}

}  // namespace

namespace gpu {

__attribute__((noinline)) void ws_overhang_new_frame() {
    const uint32_t frame = frame_now();
    // The old count carries over only from the frame directly before: 7 overhangs in frame 99 give
    // 7 when frame 100 opens, but 0 if the next overhang comes in frame 101.
    ws_ovh_prev = ws_ovh_frame == frame - 1 ? ws_ovh_count : 0;
    ws_ovh_frame = frame;
    // Starts at 1 so that the polygon that opens the frame is counted too.
    ws_ovh_count = 1;
}

__attribute__((noinline)) void ws_overhang_count() { ws_overhang_step(); }

}  // namespace gpu

namespace {

// Polygons reaching past the picture's sides; the common one that does not
// is told apart inline.
__attribute__((always_inline)) inline void overhang_note(int32_t xmin, int32_t xmax) {
    // Allows 24 pixels of slack on both sides: with a width of 320, extents within -24 to 344 are
    // not overhangs.
    if (xmin >= -24 && xmax <= gpu::ws_width() + 24) return;
    gpu::ws_overhang_count();
}

// Rounds towards minus infinity, where plain division rounds towards zero: floor_div(-1, 8) is -1,
// not 0. Needs b above 0.
int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Opens a new frame's collection, with m the margin on one side.
void backdrop_restart(uint32_t frame, int32_t m) {
    WsBackdropColumns& b = ws_bdx;
    // A frame number that went backwards makes the old columns meaningless, so they are wiped
    // without being evaluated.
    if (b.valid && frame < b.frame) {
        b = WsBackdropColumns{};
    } else if (b.valid && b.collecting) {
        // A frame that had no polygon or line is still collecting here. It is evaluated now,
        // before the lines below overwrite its columns.
        g_gpu_ws->bdx_evaluate();
    }
    const int32_t W = gpu::ws_width(), H = gpu::ws_height();
    b.frame = frame;
    b.valid = b.collecting = 1;
    b.width = W;
    b.height = H;
    b.margin = m;
    // Columns are 8 pixels wide and the mask has 1024 of them, hence 8192. A width of 320 with a
    // margin of 53 gives origin -53 and 54 columns.
    if (W + 2 * m <= 8192) {
        b.origin = -m;
        b.columns = (W + 2 * m + 7) / 8;
    } else {
        // Too wide for the mask: the 8192 pixels it can hold are centred on the picture.
        b.origin = (W - 8192) / 2;
        b.columns = 1024;
    }
    if (H > 0) {
        // Picks the band height so that at most 32 bands result, one bit of a mask word each: 240
        // rows make 30 bands of 8, 480 rows make 32 bands of 15.
        b.band_rows = (H + 31) >> 5;
        b.bands = (H + b.band_rows - 1) / b.band_rows;
    } else {
        // A band height of 1 keeps the divisions in backdrop_note valid, and with 0 bands no bit
        // gets set.
        b.band_rows = 1;
        b.bands = 0;
    }
    for (uint32_t& mask : b.mask) mask = 0;
    // The extremes start inverted so that the first rectangle replaces both.
    b.min_x = 0x7FFFFFFF;
    b.max_x = (int32_t)0x80000000u;
    b.rects = 0;
}

// Collects the textured rectangles drawn before a frame's first polygon or line, as columns and
// bands of the picture they cover.
void backdrop_note(uint32_t cmd, int tagged) {
    const int32_t m = g_gpu_ws->nw_configured_offset();
    if (ws_mode != 2 || m <= 0) return;
    const uint32_t frame = frame_now();
    WsBackdropColumns& b = ws_bdx;
    if (!b.valid || b.frame != frame) backdrop_restart(frame, m);
    if (cmd <= 0x5F) {
        if (b.collecting) {
            // Cleared before the evaluation and left at 0 for the rest of the frame, so later
            // rectangles are ignored and backdrop_restart does not evaluate this frame again.
            b.collecting = 0;
            g_gpu_ws->bdx_evaluate();
        }
        return;
    }
    if (!b.collecting || !(cmd & 0x04) || tagged || g_gpu_ws->prim_in_backdrop() || g_gpu_ws->bg2d_host_packet())
        return;
    int32_t x, y;
    gpu::parse_vertex(gpu::fifo.gp0_cmd_buf[1], &x, &y);
    int32_t w, h;
    // Bits 3 and 4 choose the size: variable, 1, 8 or 16. The variable size is in word 3, after
    // the colour, vertex and texture words.
    switch (cmd & 0x18) {
    case 0x00: w = (int32_t)(gpu::fifo.gp0_cmd_buf[3] & 0x3FF), h = (int32_t)((gpu::fifo.gp0_cmd_buf[3] >> 16) & 0x1FF); break;
    case 0x08: w = h = 1; break;
    case 0x10: w = h = 8; break;
    default: w = h = 16; break;
    }
    ++b.rects;
    if (x < b.min_x) b.min_x = x;
    if (x + w > b.max_x) b.max_x = x + w;
    const int32_t band = b.band_rows;
    // A band counts when the rectangle covers its middle row. With bands of 8, y = 4 and h = 16
    // give first 0 and end 2, for the middles 4 and 12; row 20 is already outside.
    const int32_t first = clamp(floor_div(y - band / 2 + band - 1, band), 0, b.bands);
    const int32_t end = clamp(floor_div(y + h - band / 2 + band - 1, band), 0, b.bands);
    uint32_t bits = 0;
    for (int32_t k = first; k < end && k < 32; ++k) bits |= 1u << k;
    // The same rule for columns, with pixel 4 of each as the middle. With origin -53, x = 0 and w
    // = 16 give columns 7 and 8.
    const int32_t c0 = clamp(floor_div(x - b.origin + 3, 8), 0, b.columns);
    const int32_t c1 = clamp(floor_div(x + w - b.origin + 3, 8), 0, b.columns);
    for (int32_t c = c0; c < c1; ++c) b.mask[c] |= bits;
}

}  // namespace

namespace gpu {

bool ws_scene_wide() { return ws_mode == 2 && !g_gpu_ws->present_native_43(); }
// Also guarantees a positive ws_xden, which the squash functions divide by without a test of their
// own.
bool ws_squash_active() { return ws_mode == 1 && ws_xnum != ws_xden && ws_xden > 0 && !g_gpu_ws->present_native_43(); }

// Scales the distance of p from the anchor a and rounds halves away from zero, so both sides of
// the anchor mirror each other: at 3/4, distances 10 and -10 become 8 and -8. The 64-bit product
// avoids overflow.
int32_t ws_squash(int32_t p, int32_t a) {
    const int64_t d = (int64_t)(p - a) * ws_xnum;
    const int64_t half = ws_xden / 2;
    return a + (int32_t)((d + (d < 0 ? -half : half)) / ws_xden);
}

int32_t ws_squash_width(int32_t w) {
    const int32_t s = (int32_t)(((int64_t)w * ws_xnum + ws_xden / 2) / ws_xden);
    // A very thin primitive must not vanish: at 1/3 a width of 1 rounds to 0 and is raised to 1.
    return s < 1 ? 1 : s;
}

int32_t ws_width() { return g_gpu_ws->disp_w(); }

int32_t ws_height() {
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    // Falls back to 240 rows when the display reports no height.
    return info.visible_height ? info.visible_height : 240;
}

// Finds the left edge that names the wide surface to draw to. The split-screen and display
// viewports take precedence over the draw area; on false the key is left unwritten.
bool ws_wide_target(int32_t* key) {
    if (!ws_scene_wide()) return false;
    int32_t x = 0;
    if (g_gpu_ws->local_viewport_draw_target(&x) || g_gpu_ws->display_viewport_draw_target(&x)) {
        *key = x;
        return true;
    }
    if (tracked_buffer(draw_area_left)) {
        *key = draw_area_left;
        return true;
    }
    return false;
}

void ws_reset_frame_records() {
    // Relative to the current frame, because the frame counter itself is not reset here.
    const int32_t stamp = (int32_t)(frame_now() - 1000);
    ws_last_3d_stamp = ws_last_ovh_stamp = ws_sust_ovh_stamp = stamp;
    ws_ovh_frame = 0xFFFFFFFFu;
    ws_ovh_count = ws_ovh_prev = 0;
    ws_bdx = WsBackdropColumns{};
    g_gpu_ws->reset_scene_state();
}

// Must run before the command is drawn, as it may clear margins and sets the view the drawing
// uses. Scene stamps and the view are handled for whatever command arrives, the rest only for
// drawing commands.
void ws_packet_prestep(uint32_t cmd) {
    ws_stamp_scene(cmd);
    prestep_view(cmd);
    if (cmd < 0x20 || cmd > 0x7F) return;
    int32_t x0, y0, xmin, xmax;
    vertex_xs(cmd, &xmin, &xmax, &x0, &y0);
    // The layer is asked once and the answer shared by the steps below; with widescreen off or the
    // address unknown the packet counts as untagged.
    const int tagged = ws_mode != 0 && source_known() ? g_gpu_ws->prim_is_tagged() : 0;
    census_note(cmd, x0, y0, xmin, xmax, tagged);
    if (is_polygon(cmd) && !tagged) overhang_note(xmin, xmax);
    backdrop_note(cmd, tagged);
}

// Returns 1 when a quad or rectangle belongs in both halves of a split screen. The cheap tests on
// the command and settings come before the guest memory read and the calls into the layer.
int ws_dispatch_twice(uint32_t cmd) {
    const bool quad = (cmd >= 0x28 && cmd <= 0x2F) || (cmd >= 0x38 && cmd <= 0x3F);
    if (!quad && !(cmd >= 0x60 && cmd <= 0x7F)) return 0;
    if (!ws_local_viewport_cfg || ws_mode == 2 || !split_screen_live()) return 0;
    if (source_known() && g_gpu_ws->prim_is_tagged()) return 0;
    const GpuWsUiItem* item = g_gpu_ws->auto_ui_item();
    if (!item) return 0;
    // The count is capped at the table size so that the search stays inside it.
    const int n = ws_ui_prepass_count < WS_UI_PREPASS_MAX ? ws_ui_prepass_count : WS_UI_PREPASS_MAX;
    for (int i = 0; i < n; ++i)
        if (ws_ui_prepass[i].key == item->key) return ws_ui_prepass[i].shared ? 1 : 0;
    return 0;
}

void ws_after_fill(int x, int y, int h, uint16_t colour) {
    if (!ws_scene_wide()) return;
    int32_t lx = 0;
    // The fill reaches the wide surface only if it starts exactly at the left edge of a tracked
    // buffer or of the viewport being drawn.
    if (tracked_buffer(x) || (g_gpu_ws->local_viewport_draw_target(&lx) && lx == x)) gr_wide_clear(x, y, h, colour);
}

// Returns false, with nothing drawn, when the layer does not take the shape for a split-screen
// divider. x1 and y1 are exclusive.
bool ws_draw_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour24, int semi, bool line) {
    if (!g_gpu_ws->local_viewport_divider(x0, y0, x1, y1, colour24, semi)) return false;
    // The wide target is off while the divider is drawn, and nw_sync_target below has to bring it
    // back for the packets that follow.
    gr_wide_disable_target();
    // The divider is drawn opaque; semi only goes into the layer's test above.
    gr_set_semi_transparency(0, semi_transparency);
    const uint16_t c = rgb24_to_15(colour24);
    if (line)
        gr_draw_line(x0 + draw_offset_x, y0 + draw_offset_y, x0 + draw_offset_x, y1 - 1 + draw_offset_y, c);
    else
        gr_draw_flat_rect(x0 + draw_offset_x, y0 + draw_offset_y, x1 - x0, y1 - y0, c);
    g_gpu_ws->nw_sync_target();
    return true;
}

void ws_place_flat_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (ws_scene_wide()) {
        const int32_t o = g_gpu_ws->nw_offset(), dx = g_gpu_ws->disp_x(), W = ws_width();
        // A rectangle covering the whole picture also takes in the margins: with a margin of 53, x
        // = 0 and w = 320 become -53 and 426.
        if (*x <= dx && *x + *w >= dx + W && *y <= 0 && *y + *h >= ws_height()) {
            *x -= o;
            *w += 2 * o;
        }
    }
    if (ws_squash_active() && *w > 0) {
        const GpuWsScreenTag* tag = source_known() ? g_gpu_ws->screen_tag() : nullptr;
        if (tag) {
            *x = ws_squash(*x, tag->anchor_x);
            *w = ws_squash_width(*w);
        } else {
            // Without a tag the layer may still recognise the rectangle as UI and place it by its
            // own rule.
            g_gpu_ws->auto_ui_transform_rect(x, y, w, h);
        }
    }
}

// Letterbox or pillarbox bar: the margins beside it take its colour.
static void fill_bar_margins(const int32_t* xs, const int32_t* ys, uint32_t colour24, int semi) {
    int32_t key = 0;
    // Outside a wide target the margin counts as 0 and the function ends below.
    const int32_t m = ws_wide_target(&key) ? g_gpu_ws->nw_offset() : 0;
    const int32_t W = ws_width(), H = ws_height();
    if (W <= 0 || m <= 0) return;
    const uint16_t c = rgb24_to_15(colour24);
    // Takes half-open ranges in picture coordinates and adds the drawing offset itself.
    auto rect = [&](int32_t a, int32_t b, int32_t top, int32_t bottom) {
        gr_set_semi_transparency(semi, semi_transparency);
        gr_draw_flat_rect(a + draw_offset_x, top + draw_offset_y, b - a, bottom - top, c);
    };
    // Letterbox case: an upright rectangle, vertices in the order top left, top right, bottom
    // left, bottom right, that spans the full width and touches either the top or the bottom but
    // not both.
    if (xs[0] == xs[2] && xs[1] == xs[3] && ys[0] == ys[1] && ys[2] == ys[3] && xs[0] <= 0 && ys[0] < ys[2] &&
        xs[1] >= W && ((ys[0] <= 0 && ys[2] < H) || (ys[0] >= 1 && ys[2] >= H))) {
        if (-m < xs[0]) rect(-m, xs[0], ys[0], ys[2]);
        if (xs[1] < W + m) rect(xs[1], W + m, ys[0], ys[2]);
        return;
    }
    if (ys[0] == 0 && ys[2] == H && ys[3] == H) {
        // Pillarbox case: the edge facing the margin must be upright, at or past the picture's
        // side, while the opposite edge may slant.
        if (xs[1] == xs[3] && xs[0] < xs[1] && xs[2] < xs[1] && xs[1] >= W) {
            rect(xs[1], W + m, 0, H);
        } else if (xs[0] == xs[2] && xs[0] <= 0 && xs[0] < xs[1] && xs[0] < xs[3]) {
            if (-m < xs[0])
                rect(-m, xs[0], 0, H);
            else if (xs[1] == xs[3] && xs[1] >= W)
                rect(xs[1], W + m, 0, H);
        }
    }
}

// False means the quad was a tagged screen mask or a radial mask, and the UI placement was skipped
// for it. The radial question comes first because it may move the vertices.
bool ws_place_mono_quad(int32_t* xs, int32_t* ys, uint32_t colour24, int semi) {
    const bool radial = g_gpu_ws->nw_radial_mask_transform(xs, ys) != 0;
    if (ws_scene_wide() && source_known() &&
        packet_tagged(ws_screen_mask_tags, psx_gpu_packet_key(fifo.gp0_cmd_source_addr), 5)) {
        // Done before screen_transform_quad, while the bar still has the coordinates its shape is
        // recognised by. The tag covers 5 words: the command and four vertices.
        fill_bar_margins(xs, ys, colour24, semi);
        g_gpu_ws->screen_transform_quad(xs);
        return false;
    }
    if (radial) {
        g_gpu_ws->screen_transform_quad(xs);
        return false;
    }
    g_gpu_ws->auto_ui_transform_quad(xs, ys);
    g_gpu_ws->screen_transform_quad(xs);
    return true;
}

// Unlike ws_place_flat_rect it gets no Y, so only the height has to reach the picture's, and it
// leaves native scenes alone.
void ws_widen_full_screen(int32_t* x, int32_t* w, int32_t h) {
    if (ws_mode != 2 || g_gpu_ws->native_scene() || g_gpu_ws->present_native_43()) return;
    const int32_t dx = g_gpu_ws->disp_x(), W = ws_width(), o = g_gpu_ws->nw_offset();
    if (*x <= dx && *x + *w >= dx + W && h >= ws_height()) {
        *x -= o;
        *w += 2 * o;
    }
}

void ws_place_textured_quad(int32_t* xs, int32_t* ys) {
    int32_t a = 0;
    // The squash comes first, so the two calls below work on the squashed X values.
    if (ws_squash_active() && g_gpu_ws->tagged_anchor(&a))
        for (int k = 0; k < 4; ++k) xs[k] = ws_squash(xs[k], a);
    g_gpu_ws->auto_ui_transform_quad(xs, ys);
    g_gpu_ws->nw_backdrop_stretch_quad(xs, ys);
}

bool ws_place_shaded_quad(int32_t* xs, int32_t* ys) {
    // A radial mask ends the placement here at once, whereas ws_place_mono_quad still applies the
    // screen transform to it.
    if (g_gpu_ws->nw_radial_mask_transform(xs, ys)) return false;
    g_gpu_ws->screen_transform_quad(xs);
    g_gpu_ws->auto_ui_transform_quad(xs, ys);
    g_gpu_ws->nw_backdrop_stretch_quad(xs, ys);
    return true;
}

void ws_place_shaded_textured_quad(int32_t* xs, int32_t* ys) {
    g_gpu_ws->screen_transform_quad(xs);
    g_gpu_ws->auto_ui_transform_quad(xs, ys);
}

}  // namespace gpu

namespace gpu {

namespace {

// True for a word-aligned address whose physical part lies in main RAM.
bool in_ram_aligned(uint32_t source) {
    const uint32_t phys = source & 0x1FFFFFFFu;
    return (source & 3) == 0 && phys < g_psx_ram_size;
}

// Like packet_tagged, with an additional enabled flag and a smaller table. A packet key of 0 needs
// no test up front: a zeroed entry that matches it fails on valid.
bool feedback_tagged(uint32_t address, int words) {
    for (uint32_t k = 0; k < 8; ++k) {
        const WsFeedbackTag& e = ws_feedback_rect_tags[((address >> 2) + k) & (WS_FEEDBACK_ENTRIES - 1)];
        if (e.address != address) continue;
        return e.valid && e.enabled && frame_now() - e.frame <= 2 && e.words == words &&
               e.hash == gpu_ws_packet_hash(fifo.gp0_cmd_buf, words);
    }
    return false;
}

}  // namespace

void ws_reveal_clear(int32_t y, int32_t h) {
    if (!ws_scene_wide() || !h || !source_known() || !in_ram_aligned(fifo.gp0_cmd_source_addr)) return;
    if (!packet_tagged(ws_reveal_clear_tags, psx_gpu_packet_key(fifo.gp0_cmd_source_addr), 4)) return;
    int32_t key = 0;
    // Nothing to do in this branch, as the call has already put the viewport's left edge into key.
    if (g_gpu_ws->local_viewport_draw_target(&key)) {
    } else if (ws_local_viewport_cfg) {
        return;  // a split screen without its viewport as the target
    } else if (!g_gpu_ws->display_viewport_draw_target(&key)) {
        if (!tracked_buffer(draw_area_left)) return;
        key = draw_area_left;
    }
    // Clips the rows to the draw area, whose bottom is inclusive: y = 0 and h = 240 in an area
    // from 16 to 223 give first 16 and end 224, so 208 rows.
    const int32_t first = y + draw_offset_y > draw_area_top ? y + draw_offset_y : draw_area_top;
    const int32_t end = y + draw_offset_y + h < draw_area_bottom + 1 ? y + draw_offset_y + h : draw_area_bottom + 1;
    if (end > first) gr_wide_clear_margins(key, first, end - first, 0, 3);
}

// Repeats a tagged rectangle sideways until the squashed picture is filled. False means nothing
// was drawn.
bool ws_tile_rect(int32_t x, int32_t y, int32_t w, int32_t h, int u, int v, int cx, int cy, int page) {
    if (!w || !h || !ws_squash_active() || !source_known()) return false;
    const GpuWsScreenTag* tag = g_gpu_ws->screen_tag();
    // step and ws_xnum are divisors below, so both have to be positive.
    if (!tag || tag->step <= 0 || ws_xnum <= 0) return false;
    if (tag->tile_w > 0) {
        // Moves back to the left edge of the tile the rectangle was cut from, so that whole tiles
        // are repeated from u = 0.
        x -= u;
        w = tag->tile_w;
        u = 0;
    }
    const int32_t a = tag->anchor_x, dx = g_gpu_ws->disp_x(), W = ws_width();
    // L and R are the picture's sides before the squash: with anchor 160, width 320 and ratio 3/4
    // they are -53 and 373.
    const int32_t L = a + (int32_t)((int64_t)ws_xden * (dx - a) / ws_xnum);
    const int32_t R = a + (int32_t)((int64_t)ws_xden * (dx + W - a) / ws_xnum);
    // The divisions truncate towards zero, so the loop runs one tile further at both ends and the
    // overlap test drops what is not needed. With x = 0 and step 64 it runs from -1 to 6.
    const int32_t first = (L - x) / tag->step - 1, last = (R - x) / tag->step;
    if ((last + 1) - first > 128) return false;
    const uint32_t c = fifo.gp0_cmd_buf[0];
    gr_set_color_modulation((int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF), (int)((c >> 24) & 1));
    gr_set_semi_transparency((int)((c >> 25) & 1), semi_transparency);
    for (int32_t i = first; i <= last + 1; ++i) {
        const int32_t tx = x + i * tag->step;
        if (!(tx + w > L && tx < R)) continue;
        // The width is the difference of two squashed edges, not a squashed width, so tiles that
        // touch still share the same rounded edge and show no seam.
        const int32_t sx = ws_squash(tx, a), sw = ws_squash(tx + w, a) - sx;
        if (sw < 1) continue;
        const int32_t px = sx + draw_offset_x, py = y + draw_offset_y;
        if (draw_area_out_rect(px, py, sw, h)) continue;
        gr_draw_textured_rect_scaled(px, py, sw, h, u, v, u + w, v + h, cx, cy, page);
    }
    return true;
}

void ws_place_textured_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (!ws_squash_active() || !*w) return;
    int32_t a = 0;
    if (g_gpu_ws->tagged_anchor(&a)) {
        *x = ws_squash(*x, a);
        *w = ws_squash_width(*w);
        return;
    }
    if (g_gpu_ws->auto_ui_transform_rect(x, y, w, h)) return;
    // Rectangles without a tag or UI placement are squashed only when this setting asks for it.
    if (!ws_hud_sprt) return;
    const int32_t W = ws_width();
    int32_t base = 0, left = 0, width = 0;
    if (ws_local_viewport_cfg && ws_mode == 2 && 4 * ws_cfg_den < 3 * ws_cfg_num && split_screen_live() &&
        g_gpu_ws->local_viewport_layout(&left, &width))
        base = left;
    // s is six times the rectangle's centre, which compares it with thirds of the width without
    // rounding. With W = 320, a centre at 160 gives 960, between 640 and 1280, and anchors at 160;
    // a centre at 20 anchors at the left edge, one at 300 at the right.
    const int32_t p = *x - base, s = 6 * p + 3 * *w;
    int32_t anchor = base;
    if (s >= 2 * W) anchor += s <= 4 * W ? W / 2 : W;
    *x = ws_squash(*x, anchor);
    *w = ws_squash_width(*w);
}

// Extends an effect that draws the frame buffer back onto the screen into the side margins.
void ws_feedback_copies(int32_t x, int32_t w, int32_t y, int32_t h, int u, int v) {
    int32_t key = 0;
    if (!ws_wide_target(&key) || !source_known()) return;
    const int32_t o = g_gpu_ws->nw_offset(), W = ws_width();
    // The draw area has to be exactly as wide as the picture, since the margins are taken to start
    // directly beside it.
    if (o <= 0 || draw_area_right - draw_area_left + 1 != W || !in_ram_aligned(fifo.gp0_cmd_source_addr)) return;
    if (!feedback_tagged(psx_gpu_packet_key(fifo.gp0_cmd_source_addr), 4) || texpage_colors != 2) return;
    // VRAM column of the first texel; u is added undivided, so one texel is one VRAM pixel.
    const int32_t column = texpage_x * 64 + u;
    int32_t buffer = -1;
    // A range test, unlike tracked_buffer, because the source may start anywhere inside a buffer.
    for (int i = 0; i < disp.ws_fb_n; ++i)
        if (column >= (int32_t)disp.ws_fb_base[i] && column < (int32_t)disp.ws_fb_base[i] + W) buffer = (int32_t)disp.ws_fb_base[i];
    if (buffer < 0) return;
    const uint32_t c = fifo.gp0_cmd_buf[0];
    // -1 stands for no blending, as 0 is a valid blend mode.
    const int blend = (c >> 25) & 1 ? semi_transparency : -1, raw = (int)((c >> 24) & 1);
    const int32_t src_y = texpage_y * 256 + v;
    const int32_t left = draw_area_left;
    if (x <= left) {
        const int32_t dst = left - o;
        // The source moves by the same distance as the destination, so the margin continues the
        // copy without a jump: with x = 0, a margin of 53 and column 320, it reads from column
        // 267.
        gr_wide_feedback_rect(buffer, column + (dst - x), src_y, dst, y, o, h, (int)(c & 0xFF), (int)((c >> 8) & 0xFF),
                              (int)((c >> 16) & 0xFF), raw, blend);
    }
    if (x + w >= left + W) {
        const int32_t dst = left + W;
        gr_wide_feedback_rect(buffer, column + (dst - x), src_y, dst, y, o, h, (int)(c & 0xFF), (int)((c >> 8) & 0xFF),
                              (int)((c >> 16) & 0xFF), raw, blend);
    }
}

uint32_t ws_backdrop_slot() { return g_gpu_ws->bg2d_host_packet(); }

// Draws one 16 by 16 sprite with the extra data in its slot. Returns 0 with nothing drawn when the
// slot names a texture bank that cannot be selected.
int ws_draw_backdrop_sprite(uint32_t slot, int32_t x, int32_t y, int u, int v, int cx, int cy, int page) {
    uint32_t marker = 0, bank_word = 0;
    psx_peek_word(slot + 28, &marker);
    const uint32_t bank = psx_peek_word(slot + 16, &bank_word) ? bank_word >> 16 : 0;
    // The top bit of the marker is a separate flip flag, so it is masked off before the
    // comparison. Bank 0 means normal VRAM and needs no selection.
    const bool banked = (marker & 0x7FFFFFFFu) == 0x58364248u && bank;
    if (banked && (gr_backend() != GR_BACKEND_OPENGL || !g_gpu_gl_banks->select_texture_bank_live_clut(bank)))
        return 0;
    // Mirrored sprite: u runs down from u + 15 to the exclusive end u - 1, which covers the same
    // 16 texels in reverse.
    if (marker & 0x80000000u)
        gr_draw_textured_rect_scaled(x, y, 16, 16, u + 15, v, u - 1, v + 16, cx, cy, page);
    else
        gr_draw_textured_rect(x, y, 16, 16, u, v, cx, cy, page);
    // Back to normal VRAM, or the draws that follow would take their textures from the bank.
    if (banked) g_gpu_gl_banks->select_texture_bank(0);
    return 1;
}

}  // namespace gpu
