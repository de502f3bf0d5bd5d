// Internal scale and VRAM surface sizing (see gl_sizing.h).
#include "gpu/gl_sizing.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Turns a requested scale, the GL limits and optional override texts into the scales to use, and
// steps the scale down when an allocation fails. gl_sizing_decide settles the size limit and the
// budget first, then the full surface's scale, and only then tries the window, because that choice
// compares the two. A limit or budget of 0 means unlimited throughout. Nothing here calls GL or
// keeps state between calls.
constexpr uint64_t kMiB = 1024ull * 1024ull;
constexpr uint64_t kDefaultBudget = 2048ull * kMiB;
constexpr int kCeiling = 32;

bool fits_full(int s, int max_dim, uint64_t budget, int* reason)
{
    const bool tex = max_dim <= 0 || 1024ll * s <= max_dim;
    // With the default budget 22 still fits (1936 MiB) and 23 does not (2116 MiB).
    const bool mem = budget == 0 || (uint64_t)s * (uint64_t)s * 4ull * kMiB <= budget;
    // Added to, not replaced, so a caller trying several scales ends with every limit that refused
    // one.
    if (reason) *reason |= (tex ? 0 : GL_CLAMP_TEXTURE) | (mem ? 0 : GL_CLAMP_BUDGET);
    return tex && mem;
}

// The window's tiles: 512 x 320 native pixels at most, 1.25 MiB per s².
bool fits_window(int s, int max_dim, uint64_t budget)
{
    const bool tex = max_dim <= 0 || (512ll * s <= max_dim && 320ll * s <= max_dim);
    const bool mem = budget == 0 || (uint64_t)s * (uint64_t)s * 5ull * kMiB / 4ull <= budget;
    return tex && mem;
}

} // namespace

uint64_t gl_sizing_budget(const char* text)
{
    if (!text || !text[0]) return kDefaultBudget;
    uint64_t v = 0;
    const char* p = text;
    for (; *p; p++) {
        if (*p < '0' || *p > '9') return kDefaultBudget;
        v = v * 10 + (uint64_t)(*p - '0');
        // Tested after each digit, so no length of text can overflow v; a text of 0 passes and
        // lifts the limit.
        if (v > 16777216ull) return kDefaultBudget;
    }
    return v * kMiB;
}

int gl_sizing_max_dim(int max_texture, int max_renderbuffer, int max_viewport_w, int max_viewport_h,
                      const char* text)
{
    const int v[4] = {max_texture, max_renderbuffer, max_viewport_w, max_viewport_h};
    int m = 0;
    // Takes the smallest positive limit; if none is positive, m stays 0.
    for (int x : v)
        if (x > 0 && (m == 0 || x < m)) m = x;
    if (text && text[0]) {
        const long cap = strtol(text, nullptr, 10); // leading-integer parse
        if (cap > 0 && cap <= 0x7FFFFFFF && (m == 0 || cap < m)) m = (int)cap;
    }
    return m;
}

GlSizing gl_sizing_decide(const GlSizingInput& in)
{
    GlSizing r{};
    r.gl_max_dim = gl_sizing_max_dim(in.max_texture, in.max_renderbuffer, in.max_viewport_w,
                                     in.max_viewport_h, in.max_dim_text);
    r.vram_budget = gl_sizing_budget(in.budget_text);
    const int req = in.req_scale < 1 ? 1 : in.req_scale;
    int reason = 0;
    int s = req;
    if (req > kCeiling) {
        s = kCeiling;
        reason |= GL_CLAMP_CEILING;
    }
    if (req <= 1) {
        s = 1;
    } else {
        int chosen = 1;
        // Counting down makes the first fit the largest; 1 is never tested and is used even if it
        // exceeds the limits.
        for (int t = s; t >= 2; t--)
            if (fits_full(t, r.gl_max_dim, r.vram_budget, &reason)) {
                chosen = t;
                break;
            }
        s = chosen;
    }
    r.full_scale = s;
    r.clamp_reason = reason;
    r.out_scale = r.hr_scale = s;
    r.hiw = 0;
    if (req <= 1) return r;

    int window = 0;
    for (int t = req > kCeiling ? kCeiling : req; t >= 2 && !window; t--)
        if (fits_window(t, r.gl_max_dim, r.vram_budget)) window = t;
    const char* h = in.hires_text;
    const bool forced = h && h[0] == '1';
    const bool off = h && h[0] == '0';
    const unsigned long long budget_mib = (unsigned long long)(r.vram_budget / kMiB);
    // With a limit of 16384 and the default budget, a request of 32 stops at 16 for the full
    // surface, but the window fits at 32 (1280 MiB) and is taken. A leading 1 in the text forces a
    // window that is no larger, 0 forbids it.
    if (window && !off && (forced || window > r.out_scale)) {
        snprintf(r.line, sizeof r.line,
                 "kelvanite: GL internal scale %dx: the full-VRAM surface stops at %dx here (GPU max texture "
                 "%d, budget %llu MiB); keeping VRAM at 1x and the displayed area at %dx (high-resolution "
                 "window)\n",
                 req, r.full_scale, r.gl_max_dim, budget_mib, window);
        r.hiw = 1;
        r.out_scale = window;
        r.hr_scale = 1;
        r.clamp_reason = window < req ? GL_CLAMP_TEXTURE : 0;
    } else if (req != r.out_scale) {
        snprintf(r.line, sizeof r.line,
                 "kelvanite: GL internal scale %dx clamped to %dx (%s%s%s; GPU max texture %d, budget %llu MiB)\n",
                 req, r.out_scale, (reason & GL_CLAMP_TEXTURE) ? "texture limit " : "",
                 (reason & GL_CLAMP_BUDGET) ? "memory budget " : "", (reason & GL_CLAMP_CEILING) ? "ceiling " : "",
                 r.gl_max_dim, budget_mib);
    }
    return r;
}

int gl_sizing_allocate(int* scale, GlSurfaceAlloc try_alloc, void* user, int* retries, GlSizingLog log)
{
    int s = *scale < 1 ? 1 : *scale;
    for (;;) {
        if (try_alloc(s, user)) {
            *scale = s;
            return 1;
        }
        // Scale 1 was the last try; on failure the caller's scale is left unchanged.
        if (s < 2) return 0;
        char line[160];
        snprintf(line, sizeof line, "kelvanite: GL hr surface %dx%d (%dx) failed to allocate; retrying at %dx\n",
                 1024 * s, 512 * s, s, s - 1);
        if (log) log(line);
        if (retries) ++*retries;
        s--;
    }
}
