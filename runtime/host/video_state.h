// The video settings the frame and its presenters read: presentation
// scale, filtering, display aspect, widescreen engagement, scanlines, the
// fullscreen mode, the OpenGL threading and frame-generation wishes and
// low-latency input. Start-up and the live video settings write them; the
// defaults stand until then. Emulation thread.
#pragma once
#include <stdint.h>

// PsxHostVideoSettings, the live video settings record shared with the
// in-game menu
#include "psx_menu_host.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t g_video_scale;     // requested internal scale, 1 = native
extern int32_t g_video_aa;        // linear filtering of the presented picture
extern int32_t g_video_aspect_num; // display aspect, 4:3 by default
extern int32_t g_video_aspect_den;
extern int32_t g_video_scanlines;
extern float g_video_scanline_strength;
extern int32_t g_video_fmv_filter;
extern int32_t g_video_depth24_trailing_margin;
extern int32_t g_fullscreen; // configured fullscreen mode

// Widescreen engagement and the adaptive display aspect.
extern int32_t g_ws_engaged;
extern int32_t g_ws_projection_mode;
extern int32_t g_ws_native_wide;
extern int32_t g_ws_adaptive_view;
extern int32_t g_ws_adaptive_max_num;
extern int32_t g_ws_adaptive_max_den;

// OpenGL render and present threads, frame generation.
extern int32_t g_render_thread;
extern int32_t g_present_thread;
extern int32_t g_present_thread_slots;
extern int32_t g_render_thread_frames;
extern int32_t g_frame_generation;
extern int32_t g_frame_generation_method;
extern int32_t g_gl_fbo_present;

extern int32_t g_low_latency_input;

#ifdef __cplusplus
}
#endif
