// Defaults of the video settings the frame reads.
#include "host/video/video_state.h"

extern "C" {
int32_t g_video_scale = 1;
int32_t g_video_aa;
int32_t g_video_aspect_num = 4;
int32_t g_video_aspect_den = 3;
int32_t g_video_scanlines;
float g_video_scanline_strength = 0.5f;
int32_t g_video_fmv_filter;
int32_t g_video_depth24_trailing_margin = 8;
int32_t g_fullscreen;
int32_t g_video_win_w;

int32_t g_video_internal_res;
int32_t g_video_internal_res_env;
int32_t g_video_dynres;
int32_t g_video_dynres_min = 720;
int32_t g_video_ss_milli = 1000;
int32_t g_video_ref_lines = 240;
int32_t g_video_match_max_lines;
int32_t g_video_ss_disable_at_lines;
int32_t g_video_requested_scale = 1;
int32_t g_title_resolution;
int32_t g_title_dynres;
int32_t g_title_scale = 1;
int32_t g_title_ss_milli = 1000;

int32_t g_ws_engaged;
int32_t g_ws_native_wide;
int32_t g_ws_adaptive_view;
int32_t g_ws_adaptive_max_num = 16;
int32_t g_ws_adaptive_max_den = 9;
int32_t g_ws_projection_mode = -1;
int32_t g_ws_projection_num = 4;
int32_t g_ws_projection_den = 3;
uint32_t g_ws_anchor_addr;
int32_t g_ws_hud_sprt;
int32_t g_netplay_local_viewport;
int32_t g_netplay_local_viewport_projection;
int32_t g_netplay_local_viewport_aspect;

HostLook g_title_look = {0, 0, 50, 1, 0, 0, 0};
int32_t g_video_screen;
int32_t g_video_texfilter;
int32_t g_audio_spu_hq;
int32_t g_rewind_enabled;
int32_t g_rewind_depth = 50;
int32_t g_rewind_interval = 15;

int32_t g_render_thread;
int32_t g_present_thread;
int32_t g_present_thread_slots = 3;
int32_t g_render_thread_frames = 2;
int32_t g_frame_generation;
int32_t g_frame_generation_method;
int32_t g_gl_fbo_present = 1;

int32_t g_low_latency_input = 1;
}
