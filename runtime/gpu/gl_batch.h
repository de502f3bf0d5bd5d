// Primitive batching of the OpenGL back end: the flat batch (untextured
// triangles and lines, geometry program) with its key and limits, the
// events that flush it, the flush statistics by forcing site, and the
// key comparison that breaks textured batches.
#pragma once
#include <stdint.h>

#include "gpu/gl_state.h"

constexpr int kGlBatchVertices = 8190;
constexpr int kGlBatchLinePairs = 1365;
constexpr int kGlFlatFloats = 6;

enum { GL_FLAT_TRIANGLES = 0, GL_FLAT_LINES = 1 };

constexpr int kGlBlendBoxes = 64;

// The pixels a blending batch has drawn on: a primitive that reads one of
// them must wait for the batch to land, since the batch reads the pixels
// under it from one copy of the surface taken before it draws.
struct GlBlendBoxes {
    GlBox all;
    GlBox box[kGlBlendBoxes];
    int n;
    // True when b overlaps a box already held (or no room is left).
    bool overlaps(const GlBox& b) const;
    void add(const GlBox& b);
    void clear() { all = GlBox{}, n = 0; }
};
// The VRAM pixels GL may cover for the vertices (x, y at stride floats),
// clipped to VRAM.
GlBox gl_vertex_box(const float* v, int count, int stride);

struct GlFlatBatch {
    float v[(kGlBatchVertices + 2 * kGlBatchLinePairs) * kGlFlatFloats];
    int n;
    int mode, semi, mask, gate, depth, b3d;
    GlBlendBoxes drawn;
};
extern GlFlatBatch g_glfb;

// Forcing sites of flushes; distinct and non-zero.
enum GlFlushSite {
    GL_SITE_FLAT_KEY = 1,
    GL_SITE_FLAT_FULL,
    GL_SITE_LINE_KEY,
    GL_SITE_LINE_FULL,
    GL_SITE_LINE_DIRECT,
    GL_SITE_TEX_BEFORE_FLAT,
    GL_SITE_FLAT_BEFORE_TEX,
    GL_SITE_DRAW_AREA,
    GL_SITE_DRAW_OFFSET,
    GL_SITE_CHECK_MASK,
    GL_SITE_FILL,
    GL_SITE_COPY,
    GL_SITE_VRAM,
    GL_SITE_SETTINGS,
    GL_SITE_PUBLIC,
    GL_SITE_FLAT_OVERLAP,
    GL_SITE_TEX_OVERLAP,
    GL_SITE_PACK,
    GL_SITE_DEPTH_CLEAR,
};

struct GlBatchSite {
    int32_t id;
    uint64_t count;
};

struct GlBatchStats {
    GlBatchSite sites[256]; // 0..127 textured flushes, 128..255 flat flushes
    uint64_t reason[8];     // textured breaks by reason
    uint64_t total;         // textured flushes
    uint64_t flat_flushes;
    uint64_t flat_draws;    // GL draw calls issued by flat flushes
};
extern GlBatchStats g_glbs;

void gl_batch_reset(void);
// Counts one flush at a site in its half of the table (dropped when full).
void batch_site_note(int id, int textured);
uint64_t gl_batch_site_count(int id, int textured);

// Appends a triangle (three six-float vertices), flushing first when the
// key differs or the batch is full.
void gl_flat_add_triangle(const float* v, int semi, int mask, int gate, int depth, int b3d);
// Appends a line: a quad of six vertices (mode triangles) or a GL line of
// two (mode lines).
void gl_flat_add_line(const float* v, int count, int semi, int mask);

// The scaled surface bound for drawing, scissored to the draw area; and
// every binding and state a flush set put back.
void gl_bind_surface(void);
void gl_unbind_all(void);

void flush_flat_batch(int site);
void flush_tex_batch(int site);
// Flat batch first, then textured.
void gl_flush_all(int site);
// Both batches, leaving the deferred tile and wide draws queued (entries
// carry their own draw area and mask bits).
void gl_flush_batches(int site);

// Textured-batch key; the comparison gives the break reason (0..7) or -1.
struct GlTexKey {
    int32_t blend;
    int alone;
    int mask, filter, gate;
    uint32_t twin; // mask x, mask y, offset x, offset y packed as the E2 word
    int depth, b3d;
    unsigned bank_tex;
    int bank_live_clut;
    unsigned hd_tex;
};
int gl_tex_batch_break(const GlTexKey& pending, const GlTexKey& next, int check_mask, int twin_batching,
                       int bloom_on);
