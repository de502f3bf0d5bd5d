// Internal scale and VRAM surface sizing of the OpenGL renderer: what the
// driver and the memory budget allow, the full-VRAM scale, the choice of
// the high-resolution window, and the allocation loop that steps the scale
// down when the driver refuses the surfaces. Plain data in and out; the
// context set-up feeds it the driver's limits and prints its lines.
#pragma once
#include <stdint.h>

struct GlSizingInput {
    int req_scale;              // 1..32 (the set_scale slot keeps it there)
    int max_texture, max_renderbuffer, max_viewport_w, max_viewport_h;
    const char* max_dim_text;   // PSX_GL_MAX_DIM, null unset
    const char* budget_text;    // PSX_GL_VRAM_BUDGET_MB, null unset
    const char* hires_text;     // PSX_GL_HIRES_WINDOW, null unset
};

enum { GL_CLAMP_TEXTURE = 1, GL_CLAMP_BUDGET = 2, GL_CLAMP_CEILING = 4 };

struct GlSizing {
    int gl_max_dim;       // 0 = no positive driver limit
    uint64_t vram_budget; // bytes, 0 = none
    int full_scale;       // largest scale the whole of VRAM fits at
    int clamp_reason;     // GL_CLAMP_* bits
    int out_scale, hr_scale;
    int hiw;              // 1: VRAM at 1x, the displayed area at out_scale
    char line[320];       // the clamp or window line, "" none
};

uint64_t gl_sizing_budget(const char* text);
int gl_sizing_max_dim(int max_texture, int max_renderbuffer, int max_viewport_w, int max_viewport_h,
                      const char* text);
GlSizing gl_sizing_decide(const GlSizingInput& in);

// Allocates the VRAM surfaces at *scale through try_alloc, one scale lower
// after each refusal (a line each into log, which may be null). 1 when
// some scale >= 1 succeeded (*scale is it), 0 when even 1 failed.
typedef int (*GlSurfaceAlloc)(int scale, void* user);
typedef void (*GlSizingLog)(const char* line);
int gl_sizing_allocate(int* scale, GlSurfaceAlloc try_alloc, void* user, int* retries, GlSizingLog log);
