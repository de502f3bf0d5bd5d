// 2D background streaming and the wide view camera of native-wide mode
// (see ws_bg2d.cpp). The camera addresses and the manual anchor are set by
// mods; the layout by start-up; the layer and streaming hooks by the
// game's code at configured sites. Emulation thread only.
#pragma once
#include <stdint.h>

#include "gpu/ws_nw.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- the wide view camera ----
void gpu_ws_set_view_anchor(uint32_t camera_addr, uint32_t min_addr, uint32_t max_addr, uint32_t active_addr);
void gpu_ws_set_view_bounds_override(int on, int32_t min, int32_t max);
void gpu_ws_set_manual_view_anchor(int on, int32_t anchor);
// Samples the camera into ws_view for this frame.
void ws_view_sample(void);

// ---- background layers ----
void gpu_ws_bg2d_begin_view_layer(int index, uint32_t packet_addr, uint32_t independent_mask);
void gpu_ws_bg2d_end_view_layer(int index, uint32_t packet_addr);
// W and the view of a layer in a wide scene; 0 otherwise.
int32_t gpu_ws_bg2d_get_view(int index, WsView* out);
WsView ws_bg2d_layer_view(int index);

// ---- streaming hooks: widened values under the widening gate ----
int32_t psx_ws_bg2d_cols(int32_t n);
int32_t psx_ws_bg2d_startcol(int32_t col, int32_t mask);
int32_t psx_ws_bg2d_startx(int32_t x);
int32_t psx_ws_bg2d_stream_left(int32_t x);
int32_t psx_ws_bg2d_stream_right(int32_t x);
int32_t psx_ws_bg2d_undercap(int32_t n, int32_t cap);
int32_t psx_ws_tqz8_bg_cols(int32_t n);
int32_t psx_ws_tqz8_bg_startcol(int32_t col);
int32_t psx_ws_tqz8_bg_startx(int32_t x);
int32_t psx_ws_tqz8_bg_stream_left(int32_t x);
int32_t psx_ws_tqz8_bg_stream_right(int32_t x);
int32_t psx_ws_tqz8_bg_undercap(int32_t n);
int32_t psx_ws_tqz8_bg_bufbase(int32_t x);

// ---- layout, refill and validation ----
void gpu_ws_bg2d_configure(uint32_t layer_base, uint32_t ring_base, uint32_t map_size_addr,
                           uint32_t layer_stride_addr, uint32_t ring_cols, uint32_t layer_count,
                           uint32_t layer_struct_stride, uint32_t packet_cap);
void gpu_ws_bg2d_set_host_arena(uint32_t base, uint32_t size);
void gpu_ws_bg2d_set_parent_links(int on);
void gpu_ws_tqz8_set_freshfix(int on);
int gpu_ws_tqz8_freshfix_get(void);
int32_t gpu_ws_tqz8_refill_cols(void);
void psx_ws_tqz8_bg_refill_all(void);
void psx_ws_tqz8_bg_stage_init(void);
// Entries compared; *mismatches those that differ from the map.
uint32_t gpu_ws_tqz8_validate(uint32_t* mismatches);

#ifdef __cplusplus
}
#endif

namespace ws {
void bg2d_reset();
}
