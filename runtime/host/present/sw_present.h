// The software presentation path: the visible part of VRAM composed into a
// 32-bit staging buffer (also what the OpenGL presenter takes when it
// presents from the CPU picture), uploaded into one streaming texture and
// drawn letterboxed into the window with the on-screen messages over it;
// the hold record the pause loops redraw from, the blank present of a
// dark display, the 24-bit movie cut-over, 60 FPS smoothing and the frame
// blend, and the per-session reset of presentation state. Emulation
// thread.
#pragma once
#include <stdint.h>

#include "gpu/gpu_core.h"
#include "host/present/present_ring.h"
#include "platform/psx_sdl_video.h"

#ifdef __cplusplus
extern "C" {
#endif

extern PsxSdlRenderer* sdl_renderer;
extern PsxSdlTexture* sdl_texture;
extern int32_t sdl_texture_width;
extern int32_t sdl_texture_height;
extern uint32_t* sdl_pixel_buf;
extern uint64_t sdl_pixel_buf_capacity;
extern int32_t g_logical_w;
extern int32_t s_disabled_frame_presented;
extern int32_t s_force_present_after_load;
extern int32_t g_present_slow_count;
extern int32_t g_smooth_60fps;

// The presentation scale: the video scale, 1 while netplay locks it.
int sw_present_scale(void);

// Renderer, texture and staging buffer when missing; 0 or -1.
int ensure_sw_sdl_present(void);
// Grows the streaming texture to at least w x h; 0 or -1 (old one kept).
int ensure_sdl_present_texture(int w, int h);
// 1 when the staging buffer holds at least n pixels (grown if needed).
int ensure_sdl_pixel_buf_capacity(uint64_t pixels);
// Destroys texture and renderer and frees the staging buffer (shut-down).
void sw_present_shutdown(void);
// Renderer vsync, for the pacing cadence.
int sw_present_renderer_active(void);
void sw_present_set_vsync(int on);

// 24-bit movie cut-over: the per-frame tracking, the state after a state
// load (prev_mdec: the previous-movie flag to keep), and the staging.
void depth24_cutover_track(const GpuDisplayInfo* info);
void depth24_cutover_clear(int prev_mdec);
void depth24_cutover_clear_blank(void);
int depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* dst, int width);

// 60 FPS smoothing on a picture in place.
void smooth_60_present(uint32_t* pixels, int w, int h, int eligible);
void smooth_60_reset(void);
int psx_smooth_60fps_set(int on);
// The PSX_FRAME_BLEND blend with the previous picture, in place.
void frame_blend_apply(uint32_t* pixels, int w, int h, int eligible);

// A composed picture in the staging buffer.
// Presents a texture of w x h pixels fitted, at its own aspect, into the
// picture's area of the window (with the overlays and the present's
// clock, as a picture). 1 when presented.
int sw_present_texture_fitted(PsxSdlTexture* texture, int w, int h);
// A texture about to be destroyed is no longer redrawn by a pause.
void sw_present_forget_texture(PsxSdlTexture* texture);

typedef struct SwPicture {
    uint32_t* pixels;
    int width, height;
    int path;         // present-ring path after any fallback
    int wide_render;  // the back end rendered the wide surface
    int depth24;
} SwPicture;

// Fills the staging buffer from the display (staging steps of the
// software path, smoothing and blend included); ring is the frame's
// present-ring entry, rewritten when a wide render falls back. 1 or 0.
int sw_compose_picture(const GpuDisplayInfo* info, int path, PresentRingEntry* ring, SwPicture* out);
// Uploads and draws a composed picture, with messages, and presents it.
int sw_present_picture(const SwPicture* picture);
// The dark-display present: one black frame per dark period; 1 when it
// presented.
int sw_present_blank(const GpuDisplayInfo* info);
// Pause-loop redraw: the held picture, the messages, a pending
// screenshot, then the present. 0 without a renderer.
int sw_present_redraw_hold(void);
// Screenshot, composition telemetry and SDL present.
void software_present_with_telemetry(PsxSdlRenderer* renderer);

// Per-session reset of presentation state; 0.
int present_session_reset(void);

#ifdef __cplusplus
}
#endif
