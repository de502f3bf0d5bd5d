// The OpenGL renderer's cache of replacement textures uploaded to GL
// (texture-pack images the texture session decodes): 4096 entries found
// by their two key words through a hint table, held within a byte budget
// (PSX_HD_GL_CACHE_MIB, 64..16384, default 2048) and evicted by least
// recent use.
#pragma once
#include <stdint.h>

struct GpuHdImage;

constexpr int kGlHdEntries = 4096;

struct GlHdEntry {
    uint64_t key_b, key_a, clock;
    unsigned tex; // 0: free
    uint64_t bytes;
    uint32_t width, height;
};

struct GlHdCache {
    GlHdEntry e[kGlHdEntries];
    int16_t hint[8192];
    uint64_t clock, bytes, budget;
    uint64_t inserted, evicted;
};
extern GlHdCache g_glhd;

// The entry of a key, or -1.
int hd_gl_find(uint64_t a, uint64_t b);
// The GL texture of an image (found, or uploaded when usable and within
// the budget, evicting the least recently used first); 0 when not usable.
// report, when given, receives whether the image was uploaded now and how
// many cached images that evicted.
unsigned hd_gl_texture(const GpuHdImage& image, int max_texture_size, GpuHdImage* report = nullptr);
// Deletes every cached texture (while a context exists) and empties the
// tables.
void gl_renderer_clear_hd_texture_cache(void);
// 1 and the size when a texture for the key is cached.
int gl_renderer_hd_texture_cached(uint64_t a, uint64_t b, int* width, int* height);
