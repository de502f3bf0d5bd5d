// Read-outs of the OpenGL renderer's counters and logs (gl_rt.h): the
// present log, PGXP depth and seam counts, the batch flush reasons and
// sites, the present probe and dirty blocks, the coherence state. Each
// takes the context first: with the render thread on, its records are all
// executed before anything is read.
#include <string.h>

#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_present.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_state.h"

// Copies counters out of the renderer's shared state into the caller's variables. Most functions
// here only read, but the probe resets the counts it hands over, and the upload flush performs GL
// work. With the render thread off, or the context already held, the opening sync returns at once,
// so the same calls serve both modes.
uint64_t gl_renderer_pres_total(void)
{
    gl_renderer_render_thread_sync("pres_total");
    return g_glp.seq;
}

int gl_renderer_pres_get(uint64_t n, void* out)
{
    gl_renderer_render_thread_sync("pres_get");
    const uint64_t seq = g_glp.seq;
    // Valid numbers are the last kGlPresentLog ones below seq: with seq 5, n = 4 is the newest and
    // n = 5 is refused. Testing n >= seq first keeps the unsigned seq - n from wrapping.
    if (!out || n >= seq || seq - n > (uint64_t)kGlPresentLog) return 0;
    memcpy(out, &g_glp.ring[n % kGlPresentLog], sizeof(GlPresentRecord));
    return 1;
}

void gl_renderer_pgxp_depth_clear_reasons(uint64_t out[5])
{
    gl_renderer_render_thread_sync("pgxp_depth_clear_reasons");
    memcpy(out, g_glpx.clear_reason, sizeof g_glpx.clear_reason);
}

void gl_renderer_pgxp_render_stats(uint64_t* tris, uint64_t* clears, uint64_t* seam)
{
    gl_renderer_render_thread_sync("pgxp_render_stats");
    if (tris) *tris = g_glpx.tris;
    if (clears) *clears = g_glpx.clears;
    if (seam) *seam = g_glpx.seam_tris;
}

void gl_renderer_batch_diag(uint64_t out[9])
{
    gl_renderer_render_thread_sync("batch_diag");
    out[0] = g_glbs.total;
    memcpy(out + 1, g_glbs.reason, sizeof g_glbs.reason);
}

int gl_renderer_batch_sites(int flat, int32_t* ids, uint64_t* counts, int capacity)
{
    gl_renderer_render_thread_sync("batch_sites");
    if (capacity < 1) return 0;
    // One array has two tables of 128 entries; flat selects the second, starting at index 128.
    const GlBatchSite* t = g_glbs.sites + (flat ? 128 : 0);
    int n = 0;
    for (int i = 0; i < 128 && n < capacity; i++) {
        // An id of 0 marks an empty entry. Skipping it packs the results, so output positions do
        // not match table positions.
        if (!t[i].id) continue;
        if (ids) ids[n] = t[i].id;
        if (counts) counts[n] = t[i].count;
        n++;
    }
    return n;
}

void gl_renderer_present_probe_take(uint64_t* skipped, uint64_t* swaps, int* force_remaining)
{
    gl_renderer_render_thread_sync("present_probe_take");
    GlPresentTrack& t = g_glp.track;
    // The comma keeps the reset under the test: a null pointer leaves that count running for a
    // later call. The force_remaining value is read without being cleared.
    if (skipped) *skipped = t.skips, t.skips = 0;
    if (swaps) *swaps = t.swaps, t.swaps = 0;
    if (force_remaining) *force_remaining = t.force_remaining;
}

int gl_renderer_present_rect_dirty(int x, int y, int w, int h)
{
    gl_renderer_render_thread_sync("present_rect_dirty");
    if (!g_glr.raster_ok || w <= 0 || h <= 0) return 0;
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    // Corners are inclusive and clipped to 1024 by 512: x = 1000 with w = 100 gives x1 = 1023 and
    // a width of 24. A rectangle wholly outside ends with x0 > x1 or y0 > y1 and reports clean.
    int x1 = x + w - 1 > 1023 ? 1023 : x + w - 1, y1 = y + h - 1 > 511 ? 511 : y + h - 1;
    if (x0 > x1 || y0 > y1) return 0;
    return gl_present_dirty_any(&g_glp.track, x0, y0, x1 - x0 + 1, y1 - y0 + 1, 0);
}

void gl_renderer_flush_cpu_uploads(void)
{
    gl_renderer_render_thread_sync("flush_cpu_uploads");
    if (!g_glr.raster_ok) return;
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
}

void gl_renderer_diag(int* gpu_dirty, int upload[5], int pack[5])
{
    gl_renderer_render_thread_sync("diag");
    const GlRenderer& r = g_glr;
    if (gpu_dirty) *gpu_dirty = r.gpu_dirty;
    if (upload) {
        // Holds the rectangle count, then the box around them all: (0,0)-(15,15) and
        // (32,8)-(47,23) give 2, 0, 0, 47, 23. The first rectangle seeds the box, as minima left
        // at zero would never rise; with none, all five stay zero.
        int u[5] = {r.up_n, 0, 0, 0, 0};
        for (int i = 0; i < r.up_n; i++) {
            const GlBox& b = r.up_rects[i];
            if (i == 0 || b.x0 < u[1]) u[1] = b.x0;
            if (i == 0 || b.y0 < u[2]) u[2] = b.y0;
            if (i == 0 || b.x1 > u[3]) u[3] = b.x1;
            if (i == 0 || b.y1 > u[4]) u[4] = b.y1;
        }
        memcpy(upload, u, sizeof u);
    }
    if (pack) {
        const GlBox& p = r.pack_dirty;
        const int v[5] = {p.valid, p.x0, p.y0, p.x1, p.y1};
        memcpy(pack, v, sizeof v);
    }
}
