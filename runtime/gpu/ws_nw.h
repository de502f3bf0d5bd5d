// Native-wide geometry, backdrop primitives and wide views of the
// widescreen engine: the per-primitive corrections GP0 execution applies
// while it decodes a primitive (HUD shift, backdrop stretch, radial masks,
// the size rule, projected drawing), the backdrop classification and the
// per-frame reveal measure, the repeat reveal, the views of the frame and
// of the packet, and the map of screen points the geometry coprocessor
// produced. GP0 execution reaches these through the engine's row; the
// setters are start-up's, the mod interface's and the inspection server's.
// Emulation thread only.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- native-wide geometry ----
int gpu_ws_set_nw_hud_corners(int on);
int gpu_ws_set_nw_hud_tag_rects(int on);
void gpu_ws_set_nw_left_hud_packet_range(uint32_t lo, uint32_t hi);
int gpu_ws_set_nw_backdrop(int on);
int32_t gpu_ws_configured_x_reveal(void);
int32_t ws_nw_extra(void);
int32_t ws_nw_present_width(void);
int32_t ws_nw_hud_shift(int32_t x, int32_t w);
void ws_nw_hud_shift_vertices(int32_t* xs, int n);
void ws_nw_backdrop_stretch_quad(int32_t* xs, int32_t* ys);
int ws_nw_radial_mask_transform(int32_t* xs, int32_t* ys);
// For a triangle of vertices i, 1, j the console drops as too large: 1
// when native-wide keeps it, its vertices matching their precise data.
int ws_keep_oversized_triangle(const int32_t* xs, const int32_t* ys, int i, int j);
int native_wide_projective_draw(void);
int gpu_ws_precise_nclip_enabled(void);

// ---- backdrop primitives and reveal ----
int gpu_ws_set_nw_phase_backdrop(int on);
int gpu_ws_set_nw_textured_edges(int on, int percent);
int gpu_ws_set_nw_flat_backdrop(int on);
int gpu_ws_nw_flat_backdrop_enabled(void);
extern int32_t g_ws_tex_edge_pct;
// Debug selection: mode 0 off, 1..8; range masked to 29 bits.
void gpu_ws_set_debug_selection(int mode, uint32_t lo, uint32_t hi, uint32_t clut);
// Each pointer optional.
void gpu_ws_get_debug_selection(int* mode, uint32_t* lo, uint32_t* hi, uint32_t* clut);
void ws_bg_phase_note(uint32_t cmd);
int ws_prim_in_backdrop(void);
int gpu_ws_background_stretch_active(void);
int gpu_ws_background_requires_full_composite(void);
void psx_ws_dbg_gate_frame_snapshot(void);
uint32_t ws_bg2d_host_packet(void);
void ws_repeat_textured_rect_reveal(int32_t x, int32_t y, int32_t w, int32_t h, int u, int v, int clut_x,
                                    int clut_y);
void ws_bdx_evaluate(void);

// The results of the reveal measure, kept in ws_bdx after the collection.
typedef struct WsBackdropEvaluation {
    uint32_t frame;
    int32_t rects, min_x, max_x, margin;
    int32_t full, reveal, inside_pct, left_pct, right_pct;
    int32_t revealed_before, sustained;
    uint32_t last_reveal_frame, last_sustained_frame;
    uint64_t evaluations, reveals;
} WsBackdropEvaluation;
// A copy of the results, and their replacement.
WsBackdropEvaluation ws_bdx_result(void);
void ws_bdx_result_set(const WsBackdropEvaluation* r);
// The 4:3 decision's evidence: a sustained reveal at most 6 frames old.
int ws_bdx_sustained_reveal(void);

// Debug counters latched at the last present: selected primitives and the
// tagged ones among them.
void gpu_ws_debug_matches(uint32_t* selected, uint32_t* tagged);

// ---- wide views and the screen-point map ----
typedef struct WsView {
    int32_t left_reveal, right_reveal, shift, left_pad, right_pad;
} WsView;
typedef struct WsViewLayer {
    uint32_t lo, hi, frame;
    WsView view;
} WsViewLayer;
enum { WS_VIEW_LAYERS = 8 };
// Written by the view camera (its sample and frame) and the 2D layers.
extern WsView ws_view;
extern uint32_t ws_view_frame;
extern WsViewLayer ws_view_layers[WS_VIEW_LAYERS];
extern uint32_t ws_view_min_addr, ws_view_max_addr, ws_view_active_addr;
int ws_view_enabled(void);
void ws_view_current(WsView* out);
void ws_view_packet(WsView* out);
int gpu_ws_set_gte_sxy_tracking(int on);
void gpu_ws_note_gte_sxy(int32_t x, int32_t y);
int gpu_ws_gte_sxy_recent(int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif

namespace ws {
void nw_reset();
void bdx_reset();
void views_reset();
}  // namespace ws
