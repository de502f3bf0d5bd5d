// Internal to the perspective transform: the settings and statistics that
// the setters (gte_projection_setup.cpp) keep and RTPS/RTPT
// (gte_projection.cpp) use. Emulation thread only, except the post-effects
// capture.
#pragma once
#include <stdint.h>

#include "devices/gte/gte_projection.h"

namespace KelvaniteV4::GTE {

extern int32_t s_h_scale_num, s_h_scale_den;
extern int32_t s_ws_xnum, s_ws_xden;
extern int32_t s_ws_suppress;
extern int32_t s_ws_far_threshold;
extern int32_t s_ws_sz_min, s_ws_sz_max, s_ws_sz_n, s_ws_sz_far;
extern int32_t s_ws_dome_on;
extern int32_t s_ws_dome_num, s_ws_dome_den;
extern uint32_t s_ws_dome_call_sites[32];
extern int32_t s_ws_dome_call_sites_n;
extern int32_t s_dome_probe_on;
extern int32_t s_dome_probe_thr;
extern bool s_render_rotate;
extern int32_t s_render_view[3];
extern GteRenderPose s_render_pose;

// H with the field-of-view scale: 1..0xFFFF (0 stays 0), unscaled while
// netplay runs.
uint32_t gte_h_scaled(uint32_t h);
// One projection of SZ3 by the current caller for the probe.
void dome_probe_count(uint32_t sz3);
// Publishes H (as stored), OFX and OFY when the capture is on and they changed.
void postfx_projection_publish(uint32_t h, int32_t ofx, int32_t ofy);

}  // namespace KelvaniteV4::GTE
