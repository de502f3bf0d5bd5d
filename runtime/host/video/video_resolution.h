// Internal resolution and scale: turns a requested number of lines (a
// preset, a count, the display's height or dynamic resolution), optionally
// supersampled, into the renderer's integer internal scale, at start-up and
// live when the OpenGL renderer can rescale; reports what was requested
// and what was applied. Emulation thread, except the applied values (any
// thread, under the applied-resolution lock).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the text is a preset word (any case; value = its lines) or a
// decimal 2..8640 of digits only; else 0 and *value untouched.
int psx_ir_parse(const char* text, int32_t* value);
// The preset label of a line value, "?" outside the table.
const char* psx_ir_label(int32_t lines);

// The environment's value, else the mods' request, else the configured
// one; -2 reported as -1.
int effective_internal_resolution(void);
// The scale for `lines` (0 none, 1 native, 2.. lines, -1 match the display,
// -2 as -1) with `ref` lines per step (240 when 0 or less), the display's
// lines, a scale limit, supersampling in thousandths (1000 none) and the
// match-display line cap (0 none).
int psx_resolve_internal_scale_ss_cap(int lines, int ref, int display_lines, int limit, int ss_milli, int cap);
// Sets g_video.scale from the request; nothing when nothing is requested.
void apply_internal_resolution(int display_lines);
// The mods' request at session start, else the title's own values.
void session_internal_resolution(void);
// 1 when the scale changed live, 0 when a relaunch is needed.
int video_resolution_apply_live(int target, int dynamic, int ss_milli);
// Re-applies the mods' request live (the mod runtime's resolution applier).
void host_resolution_apply_live(void);

// Each out optional.
void psx_video_resolution_applied(int32_t* resolution, int32_t* ss_milli, int32_t* live_capable,
                                  int32_t* live_failed);
void psx_video_resolution_info(int32_t* resolution, int32_t* ref_lines, int32_t* requested_scale,
                               int32_t* high_dpi, int32_t* window_w, int32_t* window_h, int32_t* pixel_w,
                               int32_t* pixel_h);

typedef struct PsxVideoConfigTelemetry {
    int32_t presenter; // 2 OpenGL, 3 Vulkan, 1 SDL, 0 headless
    int32_t resolution; // effective, -2 as -1
    int32_t aspect_num, aspect_den;
    int32_t widescreen; // engaged with an aspect other than 4:3
} PsxVideoConfigTelemetry;
void psx_video_config_telemetry(PsxVideoConfigTelemetry* out);

// PSX_DYNRES when set, else the configuration; PSX_DYNRES_MIN (lines, a
// preset word or -1 the display) when it parses, else the configuration.
int psx_video_dynres_wanted(void);
int psx_video_dynres_min_lines(void);

#ifdef __cplusplus
}
#endif
