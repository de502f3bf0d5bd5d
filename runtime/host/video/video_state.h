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

// A host look: a title's own values or the ones in force.
typedef struct HostLook {
    int32_t screen;             // CRT colour kind, 0 raw
    int32_t scanlines;          // 1 on
    int32_t scanline_percent;   // 0..100
    int32_t smoothing;          // linear filtering of the picture
    int32_t texture_filter;
    int32_t fmv_filter;
    int32_t spu_hq;             // enhanced SPU audio
} HostLook;

// The video settings record; the initialisers are the defaults.
struct VideoState {
    int32_t scale = 1;     // internal scale in force, 1 = native
    int32_t aa = 0;        // linear filtering of the presented picture
    // post effects: anti-aliasing 0 off, 1 fxaa, 2 fxaa_hq; bloom 0..2; the
    // preset file ("" none)
    int32_t post_aa = 0;
    float bloom = 0.0f;
    char post_shader[1024] = {};
    int32_t aspect_num = 4; // display aspect, 4:3 by default
    int32_t aspect_den = 3;
    int32_t scanlines = 0;
    float scanline_strength = 0.5f;
    int32_t fmv_filter = 0;
    int32_t depth24_trailing_margin = 8;
    int32_t fullscreen = 0; // configured fullscreen mode
    int32_t win_w = 0; // configured window width, 0 unset (sized to the display)

    // Internal resolution: the configured request (1 native, 2..8640 lines,
    // -1 the display's height, -2 dynamic, 0 none), PSX_INTERNAL_RESOLUTION
    // (0 unset), dynamic resolution wanted, supersampling in thousandths, the
    // reference lines per scale step, the match-display cap, the display
    // height from which supersampling is ignored (0 never), the scale start-up
    // asked for, and the title's own values restored when no mod asks.
    int32_t internal_res = 0;
    int32_t internal_res_env = 0;
    int32_t dynres = 0;
    int32_t dynres_min = 720; // floor of dynamic resolution in lines
    int32_t ss_milli = 1000;
    int32_t ref_lines = 240;
    int32_t match_max_lines = 0;
    int32_t ss_disable_at_lines = 0;
    int32_t requested_scale = 1;
    int32_t title_resolution = 0;
    int32_t title_dynres = 0;
    int32_t title_scale = 1;
    int32_t title_ss_milli = 1000;

    // Widescreen engagement and the adaptive display aspect (upper bound 0:0 =
    // none).
    int32_t ws_engaged = 0;
    int32_t ws_native_wide = 0;
    int32_t ws_adaptive_view = 0;
    int32_t ws_adaptive_max_num = 16;
    int32_t ws_adaptive_max_den = 9;
    // The projection last configured: mode -1 not yet (or to be chosen again),
    // 0 plain 4:3, 1 squashed to the display aspect, 2 native wide; the aspect
    // it used; the field-of-view scale (0 or 1 none); the title's anchor
    // address and HUD-sprite rule passed to the widescreen layer.
    int32_t ws_projection_mode = -1;
    int32_t ws_projection_num = 4;
    int32_t ws_projection_den = 3;
    uint32_t ws_anchor_addr = 0;
    int32_t ws_hud_sprt = 0;
    // Netplay's local viewport: 1 vertical split; its projection setting; the
    // aspect choice (0 none, 1 16:9, 2 21:9, 3 adaptive, 4 fixed).
    int32_t netplay_local_viewport = 0;
    int32_t netplay_local_viewport_projection = 0;
    int32_t netplay_local_viewport_aspect = 0;

    // The host look: the title's own values and the ones in force.
    HostLook title_look = {0, 0, 50, 1, 0, 0, 0};
    int32_t screen = 0;
    int32_t texfilter = 0;
    int32_t audio_spu_hq = 0;
    int32_t rewind_enabled = 0;
    int32_t rewind_depth = 50;
    int32_t rewind_interval = 15;

    // OpenGL render and present threads, frame generation.
    int32_t render_thread = 0;
    int32_t present_thread = 0;
    int32_t present_thread_slots = 3;
    int32_t render_thread_frames = 2;
    int32_t frame_generation = 0;
    int32_t frame_generation_method = 0;
    int32_t gl_fbo_present = 1;

    int32_t low_latency_input = 1;
};
extern VideoState g_video;

// Back to the defaults above. Every field is a setting of the host's (none
// is machine state to clear while settings stay), so the whole record
// returns to what start-up begins from; tests start from here.
void video_state_reset(void);

#ifdef __cplusplus
}
#endif
