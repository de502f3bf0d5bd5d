// What the inspection server and the mod interface read of texture
// replacement: the session's folder, switches, counters, what the
// hash-named reader decoded and dumped, and one diagnostic text.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuHdTextureDiag {
    const char* root;
    int32_t active;
    int32_t replacements;
    int32_t dump;
    int32_t format; /* 1 CRC-named reader loaded, 2 hash-named only, 0 none */
    uint64_t draw_queries;
    uint64_t matched_draws;
    uint64_t ready_draws;
    uint64_t applied_draws;
    uint64_t dumped_textures;
    uint64_t replacement_count;
    const char* diagnostic;
    uint64_t pending_dump_sources;
    uint64_t composition_hits;
    uint64_t composition_builds;
    uint64_t composition_pixels;
    uint64_t gl_uploads;
    uint64_t gl_evictions;
    uint64_t decoded_images;
    uint64_t decode_evictions;
    uint64_t decoded_bytes;
} GpuHdTextureDiag;

/* The texts stay valid until the session ends. */
void gpu_hd_textures_get_diag(GpuHdTextureDiag* out);
/* The renderer's notes: a draw made with a replacement; a replacement
   texture uploaded (0) or evicted (1). */
void gpu_hd_textures_note_applied(void);
void gpu_hd_textures_note_gl_cache(int evicted);
/* The CRC-named uploads still holding VRAM point (x, y), as JSON objects
   in out; answers how many were written (0 without a session). */
unsigned gpu_hd_textures_debug_uploads_at(int x, int y, char* out, size_t out_size);

#ifdef __cplusplus
}
#endif
