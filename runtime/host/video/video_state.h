// The video settings the frame and its presenters read: presentation
// scale, filtering, display aspect, widescreen engagement and projection,
// scanlines and the rest of the host look, the internal-resolution request
// and its inputs, the fullscreen mode, the OpenGL threading and
// frame-generation wishes and low-latency input. Start-up, the live video
// settings and the host look write them; the defaults stand until then.
// Emulation thread.
#pragma once
#include <stdint.h>

// PsxHostVideoSettings, the live video settings record shared with the
// in-game menu
#include "psx_menu_host.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t g_video_scale;     // internal scale in force, 1 = native
extern int32_t g_video_aa;        // linear filtering of the presented picture
extern int32_t g_video_aspect_num; // display aspect, 4:3 by default
extern int32_t g_video_aspect_den;
extern int32_t g_video_scanlines;
extern float g_video_scanline_strength;
extern int32_t g_video_fmv_filter;
extern int32_t g_video_depth24_trailing_margin;
extern int32_t g_fullscreen; // configured fullscreen mode
extern int32_t g_video_win_w; // configured window width, 0 unset (sized to the display)

// Internal resolution: the configured request (1 native, 2..8640 lines,
// -1 the display's height, -2 dynamic, 0 none), PSX_INTERNAL_RESOLUTION
// (0 unset), dynamic resolution wanted, supersampling in thousandths, the
// reference lines per scale step, the match-display cap, the display
// height from which supersampling is ignored (0 never), the scale start-up
// asked for, and the title's own values restored when no mod asks.
extern int32_t g_video_internal_res;
extern int32_t g_video_internal_res_env;
extern int32_t g_video_dynres;
extern int32_t g_video_dynres_min; // floor of dynamic resolution in lines
extern int32_t g_video_ss_milli;
extern int32_t g_video_ref_lines;
extern int32_t g_video_match_max_lines;
extern int32_t g_video_ss_disable_at_lines;
extern int32_t g_video_requested_scale;
extern int32_t g_title_resolution;
extern int32_t g_title_dynres;
extern int32_t g_title_scale;
extern int32_t g_title_ss_milli;

// Widescreen engagement and the adaptive display aspect (upper bound 0:0 =
// none).
extern int32_t g_ws_engaged;
extern int32_t g_ws_native_wide;
extern int32_t g_ws_adaptive_view;
extern int32_t g_ws_adaptive_max_num;
extern int32_t g_ws_adaptive_max_den;
// The projection last configured: mode -1 not yet (or to be chosen again),
// 0 plain 4:3, 1 squashed to the display aspect, 2 native wide; the aspect
// it used; the field-of-view scale (0 or 1 none); the title's anchor
// address and HUD-sprite rule passed to the widescreen layer.
extern int32_t g_ws_projection_mode;
extern int32_t g_ws_projection_num;
extern int32_t g_ws_projection_den;
extern uint32_t g_ws_anchor_addr;
extern int32_t g_ws_hud_sprt;
// Netplay's local viewport: 1 vertical split; its projection setting; the
// aspect choice (0 none, 1 16:9, 2 21:9, 3 adaptive, 4 fixed).
extern int32_t g_netplay_local_viewport;
extern int32_t g_netplay_local_viewport_projection;
extern int32_t g_netplay_local_viewport_aspect;

// The host look: the title's own values and the ones in force.
typedef struct HostLook {
    int32_t screen;             // CRT colour kind, 0 raw
    int32_t scanlines;          // 1 on
    int32_t scanline_percent;   // 0..100
    int32_t smoothing;          // linear filtering of the picture
    int32_t texture_filter;
    int32_t fmv_filter;
    int32_t spu_hq;             // enhanced SPU audio
} HostLook;
extern HostLook g_title_look;
extern int32_t g_video_screen;
extern int32_t g_video_texfilter;
extern int32_t g_audio_spu_hq;
extern int32_t g_rewind_enabled;
extern int32_t g_rewind_depth;
extern int32_t g_rewind_interval;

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
