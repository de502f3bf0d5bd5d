// Defaults of the video settings the frame reads.
#include "host/video_state.h"

extern "C" {
// Holds the storage and start values of the video settings as plain globals with C linkage, shared
// by C and C++ code; a variable without an initialiser has static storage and so starts at zero.
int32_t g_video_scale = 1;
int32_t g_video_aa;
int32_t g_video_aspect_num = 4;
int32_t g_video_aspect_den = 3;
int32_t g_video_scanlines;
float g_video_scanline_strength = 0.5f;
int32_t g_video_fmv_filter;
int32_t g_video_depth24_trailing_margin = 8;
int32_t g_fullscreen;

int32_t g_ws_engaged;
int32_t g_ws_projection_mode;
int32_t g_ws_native_wide;
int32_t g_ws_adaptive_view;
int32_t g_ws_adaptive_max_num;
int32_t g_ws_adaptive_max_den;

int32_t g_render_thread;
int32_t g_present_thread;
int32_t g_present_thread_slots = 3;
int32_t g_render_thread_frames = 2;
int32_t g_frame_generation;
int32_t g_frame_generation_method;
int32_t g_gl_fbo_present = 1;

int32_t g_low_latency_input = 1;
}
