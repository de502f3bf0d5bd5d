// Probes that compare GL's copy of VRAM with the CPU's: the native 16-bit
// surface read back (packed from the scaled surface first) for a
// rectangle, or whole and compared pixel by pixel with the renderer's CPU
// copy. Each takes the context from the render thread first.
#include <stdlib.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_coh_ring.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"

namespace {

bool usable() { return g_glr.ctx && g_glr.raster_ok; }

bool peek_rect_ok(int x, int y, int w, int h) { return x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= 1024 && y + h <= 512; }

// The raw surface brought up to date over the box, then read.
void read_raw(int x, int y, int w, int h, uint16_t* out)
{
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    g_glr.pack_dirty.grow(x, y, x + w - 1, y + h - 1);
    gl_pack_flush();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.raw_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
    gl.ReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// The deferred peek's pixels land here on the render thread.
uint16_t s_peek_buf[1024 * 512];

} // namespace

int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out)
{
    if (!gl_renderer_render_thread_sync("fbo_peek")) return 0;
    if (!usable() || !out || !peek_rect_ok(x, y, w, h)) return 0;
    read_raw(x, y, w, h, out);
    gl_coh_record(GL_COH_PEEK, x, y, x + w - 1, y + h - 1);
    return 1;
}

int gl_renderer_fbo_peek_deferred(int x, int y, int w, int h, uint16_t* out)
{
    if (!rth_record_mode()) return gl_renderer_fbo_peek(x, y, w, h, out);
    if (!out || !peek_rect_ok(x, y, w, h)) return 0;
    struct {
        int32_t r[4];
        uint64_t dst;
    } rec = {{x, y, w, h}, (uint64_t)(uintptr_t)s_peek_buf};
    static_assert(sizeof rec == 24, "peek record layout");
    void* p = rt_cmd_begin(RK_FBO_PEEK, 0, sizeof rec);
    if (!p) return gl_renderer_fbo_peek(x, y, w, h, out);
    memcpy(p, &rec, sizeof rec);
    rt_cmd_commit();
    // the render thread writes only the renderer's buffer, and is done
    // with it before the copy
    rt_drain();
    memcpy(out, s_peek_buf, (size_t)w * (size_t)h * 2);
    return 1;
}

int gl_renderer_vram_diff(uint64_t* count, int box[4], int (*pos)[2], uint32_t* values)
{
    if (!gl_renderer_render_thread_sync("vram_diff")) return 0;
    if (!usable() || !g_gld.vram) return 0;
    uint16_t* gpu = static_cast<uint16_t*>(malloc(1024u * 512u * 2u));
    if (!gpu) return 0;
    read_raw(0, 0, 1024, 512, gpu);
    gl_coh_record(GL_COH_DIFF, 0, 0, 1023, 511);
    uint64_t n = 0;
    int b[4] = {1024, 512, -1, -1};
    int samples = 0;
    const uint16_t* cpu = g_gld.vram;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 1024; x++) {
            const uint16_t c = cpu[y * 1024 + x], g = gpu[y * 1024 + x];
            if (c == g) continue;
            if (n % 977 == 0 && samples < 8) {
                if (pos) pos[samples][0] = x, pos[samples][1] = y;
                if (values) values[samples] = (uint32_t)c << 16 | g;
                samples++;
            }
            n++;
            if (x < b[0]) b[0] = x;
            if (y < b[1]) b[1] = y;
            if (x > b[2]) b[2] = x;
            if (y > b[3]) b[3] = y;
        }
    free(gpu);
    if (count) *count = n;
    if (box) memcpy(box, b, sizeof b);
    return samples + 1;
}
