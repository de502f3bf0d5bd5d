// The GL cache of replacement textures (see gl_hd_cache.h).
#include "gpu/gl_hd_cache.h"

#include <string.h>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_state.h"
#include "gpu/gr_neighbours.h"

// Keeps uploaded replacement textures in a fixed table that the lookups, uploads and evictions
// here share. hd_gl_texture asks hd_gl_find for the key, which tries one hinted slot and then
// scans the table. On a miss it checks the image, evicts by oldest clock stamp until a slot and
// the bytes are there, and uploads. A nonzero tex marks a slot as taken, so an entry and its GL
// texture come and go together.
GlHdCache g_glhd;

namespace {

// The shift by 51 leaves 13 bits, 0 to 8191, which is exactly the range of the hint table.
int hint_index(uint64_t a, uint64_t b) { return (int)(((a ^ (b * 0x9e3779b97f4a7c15ull)) * 0xd6e8feb86659fd93ull) >> 51); }

uint64_t budget()
{
    // Read from the switch on first use and kept; the shift turns MiB into bytes, so 2048 becomes
    // 2147483648.
    if (!g_glhd.budget) g_glhd.budget = (uint64_t)psx_switch(PSX_SW_HD_GL_CACHE_MIB) << 20;
    return g_glhd.budget;
}

void evict_oldest()
{
    GlHdCache& c = g_glhd;
    int oldest = -1;
    for (int i = 0; i < kGlHdEntries; i++)
        if (c.e[i].tex && (oldest < 0 || c.e[i].clock < c.e[oldest].clock)) oldest = i;
    if (oldest < 0) return;
    // a pending batch may still sample it
    gl_flush_all(GL_SITE_SETTINGS);
    gl.DeleteTextures(1, &c.e[oldest].tex);
    c.bytes -= c.e[oldest].bytes;
    c.e[oldest] = GlHdEntry{};
    c.evicted++;
}

int free_entry()
{
    for (int i = 0; i < kGlHdEntries; i++)
        if (!g_glhd.e[i].tex) return i;
    return -1;
}

} // namespace

int hd_gl_find(uint64_t a, uint64_t b)
{
    GlHdCache& c = g_glhd;
    const int h = hint_index(a, b);
    // Hints hold the slot plus one, so a zeroed table means no hint. Eviction leaves old hints
    // behind, which is why the slot's keys are compared before it is returned.
    const int k = c.hint[h] - 1;
    if (k >= 0 && c.e[k].tex && c.e[k].key_a == a && c.e[k].key_b == b) return k;
    for (int i = 0; i < kGlHdEntries; i++)
        if (c.e[i].tex && c.e[i].key_a == a && c.e[i].key_b == b) {
            c.hint[h] = (int16_t)(i + 1);
            return i;
        }
    return -1;
}

unsigned hd_gl_texture(const GpuHdImage& im, int max_texture_size, GpuHdImage* report)
{
    GlHdCache& c = g_glhd;
    const int found = hd_gl_find(im.key_a, im.key_b);
    if (found >= 0) {
        c.e[found].clock = ++c.clock;
        return c.e[found].tex;
    }
    // Refusing an image larger than the whole budget also lets the eviction loop below end: once
    // the table is empty, c.bytes is 0 and the image fits.
    const uint64_t bytes = (uint64_t)im.height * (uint64_t)im.stride;
    if (!im.pixels || im.width < 1 || im.height < 1 || im.stride != im.width * 4 || im.src_w == 0.0f ||
        im.src_h == 0.0f || im.width > max_texture_size || im.height > max_texture_size || bytes > budget())
        return 0;
    const uint64_t evicted = c.evicted;
    while (free_entry() < 0 || c.bytes + bytes > budget()) evict_oldest();
    if (report) report->evicted = (int)(c.evicted - evicted);
    // Errors left by earlier calls are drained, so the check after the upload speaks for this
    // texture alone.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    GLuint t = 0;
    gl.ActiveTexture(GL_TEXTURE2);
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are read as tightly packed, which the stride == width * 4 test above guarantees.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, im.width, im.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, im.pixels);
    gl.GenerateMipmap(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteTextures(1, &t);
        return 0;
    }
    // Cannot be -1: the eviction loop ended with a slot free and nothing has filled it since.
    const int k = free_entry();
    // Initialised by position, and key_b comes before key_a in GlHdEntry.
    c.e[k] = GlHdEntry{im.key_b, im.key_a, ++c.clock, t, bytes, (uint32_t)im.width, (uint32_t)im.height};
    c.hint[hint_index(im.key_a, im.key_b)] = (int16_t)(k + 1);
    c.bytes += bytes;
    c.inserted++;
    if (report) report->uploaded = 1;
    return t;
}

void gl_renderer_clear_hd_texture_cache(void)
{
    GlHdCache& c = g_glhd;
    gl_flush_all(GL_SITE_SETTINGS);
    if (g_glr.ctx)
        for (GlHdEntry& e : c.e)
            if (e.tex) gl.DeleteTextures(1, &e.tex);
    // The clock, the budget and the inserted and evicted counts carry on across a clear.
    memset(c.e, 0, sizeof c.e);
    memset(c.hint, 0, sizeof c.hint);
    c.bytes = 0;
}

int gl_renderer_hd_texture_cached(uint64_t a, uint64_t b, int* width, int* height)
{
    // Does not stamp the clock, so asking about a texture does not delay its eviction.
    const int k = hd_gl_find(a, b);
    if (k < 0) return 0;
    if (width) *width = (int)g_glhd.e[k].width;
    if (height) *height = (int)g_glhd.e[k].height;
    return 1;
}
