// Internal-scale changes of the OpenGL renderer while the game runs: the
// live scale setting, dynamic resolution's ceiling and steps, and the step
// itself (dyn_apply), which keeps the whole of VRAM at native resolution
// and the displayed and drawing areas at full detail; its statistics, and
// the wide-aspect fit that keeps a wide surface within the GPU's limit.
#pragma once
#include <stdint.h>

// The step statistics, in the order the frame loop reads them.
struct GlDynresStats {
    int32_t scale, ceiling, pending;
    uint64_t applied, deferred, refused;
    int32_t from, to;
    double total_ms, drain_ms, copy_ms, rects_ms, wide_ms;
    int32_t rects;
    uint64_t reallocs, wide_reallocs;
};

// Builds the step's programs and native staging copy (each only once); 1
// when all exist.
int dyn_resources(void);
// Applies a step to scale (clamped to 1..ceiling): 1 when the surface now
// runs at it, 0 when refused.
int dyn_apply(int scale);

// The largest scale at or below request (1..32) whose full-VRAM surface
// fits the maximum texture dimension (0: none) and the budget in bytes
// (0: none); 1 when none does.
int gl_dynres_fit_scale(int request, int max_dim, uint64_t budget);

void gl_renderer_set_dynamic_resolution(int on);
int gl_renderer_dynamic_resolution_ceiling(void);
int gl_renderer_internal_scale_live_capable(void);
// The new scale, or 0 when refused.
int gl_renderer_set_internal_scale_live(int scale);
// 1 when the scale now equals the clamped level.
int gl_renderer_step_internal_scale_now(int level);
// Leaves the step for the next present; 1 when accepted.
int gl_renderer_request_internal_scale(int level);
// Applies a step left for after a present (the presenter calls it).
void gl_renderer_dynres_after_present(void);
void gl_renderer_dynres_stats(GlDynresStats* out);
// Reduces num:den in place when the wide surface of a display width
// (native pixels) at that aspect would pass the GPU's limit.
void gl_renderer_fit_wide_aspect(int width, int* num, int* den);
// The scale report of the inspection server, zeroed and filled.
struct GlScaleInfo {
    int32_t requested, current, max_scale, gpu_max_dim, clamp_reason, alloc_retries, budget_mib;
    int32_t surface_w, surface_h, window_w, window_h, hr_scale, hires_window;
    int32_t window_x, window_cols, window_px_w, window_px_h, tile_grows, tiles, tile_mib, dyn_ceiling;
};
// Returns whether the rasteriser is ready; null out only asks that.
int gl_renderer_scale_info(GlScaleInfo* out);
// The record as before any step (no GL calls).
void gl_dynres_reset(void);
