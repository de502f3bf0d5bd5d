// The wide-picture steps GP0 execution runs at fixed points of each
// command: pre-steps before dispatch, the split-screen repeat, and the
// placement steps of fills, rectangles, quads and sprites. With the
// widescreen layer off every step leaves the console's behaviour.
#pragma once
#include <stdint.h>

#include "core/diag_sink.h"
#include "gpu/gpu_census.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"

namespace gpu {

// Wide-picture work a packet may meet, or the fast path off (the armed
// word, gpu_ws_state.h). Without any, every step below leaves the packet as
// the console has it.
inline bool ws_work_pending() { return ws_work_armed != 0; }

// Before dispatch of every packet in fifo.gp0_cmd_buf.
void ws_packet_prestep(uint32_t cmd);

// The background phase and the frame of the last shaded polygon, for a
// packet that is (`shaded`) or is not one.
// A shaded packet ends in the same state whether or not the frame is new:
// no test.
__attribute__((always_inline)) inline void ws_stamp_scene_as(bool shaded) {
    const uint32_t frame = (uint32_t)s_frame_count;
    if (shaded) {
        s_bg_phase_frame = frame;
        s_bg_phase_over = 1;
        ws_last_3d_stamp = (int32_t)frame;
    } else if (frame != s_bg_phase_frame) {
        s_bg_phase_frame = frame;
        s_bg_phase_over = 0;
    }
}
inline void ws_stamp_scene(uint32_t cmd) { ws_stamp_scene_as(cmd >= 0x30 && cmd <= 0x3F); }
// The first polygon of a frame to pass the picture's sides.
void ws_overhang_new_frame();
// A polygon of this frame passed the picture's sides: the count of this
// frame's and the last frame's, and the stamps of frames with more than
// three. Inline, for the plain polygons may meet it with every packet.
__attribute__((always_inline)) inline void ws_overhang_step() {
    const uint32_t frame = (uint32_t)s_frame_count;
    if (__builtin_expect(ws_ovh_frame != frame, 0)) return ws_overhang_new_frame();
    if (++ws_ovh_count > 3) {
        if (ws_last_ovh_stamp == (int32_t)(frame - 1)) ws_sust_ovh_stamp = (int32_t)frame;
        ws_last_ovh_stamp = (int32_t)frame;
    }
}
// The same out of line.
void ws_overhang_count();

// The pre-steps of a polygon, rectangle or sprite while no wide-picture
// work is pending, from its decoded first vertex and x range (polygons: of
// all vertices): the scene stamps, census and overhang count. Inline, for
// it runs with every such packet; the row is the neutral one, whose
// picture is GPU_WS_NEUTRAL_DISP_W wide, and nothing is tagged. `polygon`
// and `shaded` say what the command is (0x20-0x3F, 0x30-0x3F): the caller
// knows them from its form.
__attribute__((always_inline)) inline void ws_plain_prestep_as(uint32_t cmd, bool polygon, bool shaded, int32_t x0,
                                                               int32_t y0, int32_t xmin, int32_t xmax) {
    ws_stamp_scene_as(shaded);
    census_note(cmd, x0, y0, xmin, xmax, 0);
    if (polygon && (xmin < -24 || xmax > GPU_WS_NEUTRAL_DISP_W + 24)) ws_overhang_step();
}
// 1 when the quad or rectangle is a shared split-screen UI item.
int ws_dispatch_twice(uint32_t cmd);
// At a GPU reset: scene stamps, overhang count and backdrop record.
void ws_reset_frame_records();

// The scene is drawn native-wide (mode 2, not shown at 4:3).
bool ws_scene_wide();
// X-squash applies (ratio other than 1, scene not at 4:3).
bool ws_squash_active();
int32_t ws_squash(int32_t p, int32_t anchor);
int32_t ws_squash_width(int32_t w);
// W and H of the wide-picture steps.
int32_t ws_width();
int32_t ws_height();
// A wide target: the draw area is the local viewport, the displayed
// rectangle or a tracked display buffer; *key its x.
bool ws_wide_target(int32_t* key);

// After a fill.
void ws_after_fill(int x, int y, int h, uint16_t colour);
// A split-screen divider is drawn opaque outside the wide surface; true
// when it was (nothing else is done for the primitive).
bool ws_draw_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour24, int semi, bool line);
// Flat rectangle placement before the HUD shift.
void ws_place_flat_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// Flat quad placement after the triangle test: radial masks, letterbox
// bars (their margins filled here), screen and UI transforms. False when
// the quad gets no further placement (no backdrop stretch, no HUD shift).
bool ws_place_mono_quad(int32_t* xs, int32_t* ys, uint32_t colour24, int semi);
// Widening of a full-screen flat rectangle from a quad; returns the new x, *w.
void ws_widen_full_screen(int32_t* x, int32_t* w, int32_t h);
void ws_place_textured_quad(int32_t* xs, int32_t* ys);
// False after a radial mask transform: no HUD shift then.
bool ws_place_shaded_quad(int32_t* xs, int32_t* ys);
void ws_place_shaded_textured_quad(int32_t* xs, int32_t* ys);

// Textured rectangle 0x64, in this order: the reveal clear of the margins;
// screen-tag tiling (true when the tiles were drawn and nothing else is);
// the X-squash placement; after the draw, the feedback copies into the
// margins (final x and y, unsquashed width).
void ws_reveal_clear(int32_t y, int32_t h);
bool ws_tile_rect(int32_t x, int32_t y, int32_t w, int32_t h, int u, int v, int cx, int cy, int page);
void ws_place_textured_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
void ws_feedback_copies(int32_t x, int32_t w, int32_t y, int32_t h, int u, int v);

// Host backdrop sprites: the slot of the current packet, 0 outside the
// area; the 16 x 16 draw with its texture bank and mirroring (0 when the
// bank is refused and nothing was drawn).
uint32_t ws_backdrop_slot();
int ws_draw_backdrop_sprite(uint32_t slot, int32_t x, int32_t y, int u, int v, int cx, int cy, int page);

}  // namespace gpu
