// The render back-end table: one constant record of operations per back end
// (software, OpenGL direct, OpenGL recorded, Vulkan). The GPU core reaches
// the active one only through the gr_ forwarders (gpu_render.h). Optional
// slots may be null; the forwarders skip them.
//
// Coordinates are VRAM pixels. "15-bit" colours are VRAM-format words (red
// bits 0-4, green 5-9, blue 10-14, mask bit 15); "24-bit" colours are
// 0xBBGGRR words.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One triangle: screen vertices; colours (flat kind: c[0], 15-bit; shaded
   kinds: 24-bit, one a vertex); texels, CLUT and page (textured kinds); the
   raw-texture flag (shaded textured kind). Each slot reads only its kind's
   fields. Passed by address so that a draw copies no argument lists. */
typedef struct GrTriangle {
    int x[3], y[3], u[3], v[3];
    uint32_t c[3];
    int clut_x, clut_y, texpage, raw;
} GrTriangle;

/* A GP0 packet's textured triangle: its record and the least and greatest
   of its x[], which the packet's decode has at hand and the software back
   end's entry would otherwise find again. */
typedef struct GrPacketTriangle {
    GrTriangle t;
    int x_lo, x_hi;
} GrPacketTriangle;

/* The records of the scalar draw forms (gr_draw_*, sw_draw_*). */
static inline GrTriangle gr_flat_record(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    const GrTriangle t = {{x0, x1, x2}, {y0, y1, y2}, {0, 0, 0}, {0, 0, 0}, {colour, 0, 0}, 0, 0, 0, 0};
    return t;
}

static inline GrTriangle gr_gouraud_record(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1, int x2,
                                           int y2, uint32_t c2) {
    const GrTriangle t = {{x0, x1, x2}, {y0, y1, y2}, {0, 0, 0}, {0, 0, 0}, {c0, c1, c2}, 0, 0, 0, 0};
    return t;
}

static inline GrTriangle gr_textured_record(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1,
                                            int v1, uint32_t c1, int x2, int y2, int u2, int v2, uint32_t c2,
                                            int clut_x, int clut_y, int texpage, int raw) {
    const GrTriangle t = {{x0, x1, x2}, {y0, y1, y2}, {u0, u1, u2}, {v0, v1, v2}, {c0, c1, c2},
                          clut_x, clut_y, texpage, raw};
    return t;
}

/* A record as a packet's, its x range found. */
static inline GrPacketTriangle gr_packet_record(GrTriangle t) {
    const int a = t.x[0] < t.x[1] ? t.x[0] : t.x[1], b = t.x[0] < t.x[1] ? t.x[1] : t.x[0];
    const GrPacketTriangle p = {t, a < t.x[2] ? a : t.x[2], b > t.x[2] ? b : t.x[2]};
    return p;
}

/* The console GPU's palette cache, as a back end that keeps one holds it:
   whether a palette is loaded, its VRAM column and row, its texel depth
   (0 4-bit, 16 entries; 1 8-bit, 256) and its entries (a 4-bit palette
   fills the first 16; the rest keep what was there). */
typedef struct GrPaletteCache {
    int32_t valid, clut_x, clut_y, depth;
    uint16_t entries[256];
} GrPaletteCache;

typedef struct RenderBackend {
    const char* name; /* "software", "opengl", "vulkan" */
    void (*init)(uint16_t* vram);
    int (*set_scale)(int scale);
    int (*scale)(void);
    int (*set_texture_filter)(int mode, int option);
    int (*texture_filter)(void);
    void (*set_semi_transparency)(int enabled, int mode);
    void (*set_mask_bits)(int set_mask, int check_mask);
    void (*set_texture_window)(uint32_t word);
    void (*set_color_modulation)(int r, int g, int b, int raw);
    /* optional: sub-pixel vertices of the next triangle, 16.16 fixed point */
    void (*set_precise_triangle)(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 int32_t x2, int32_t y2);
    /* optional */
    void (*set_perspective_triangle)(int valid, float w0, float w1, float w2);
    /* optional */
    void (*set_dither)(int on);
    void (*fill_rect)(int x, int y, int w, int h, uint16_t colour);
    void (*copy_rect)(int sx, int sy, int dx, int dy, int w, int h);
    void (*draw_flat_triangle)(const GrTriangle* t);
    /* 24-bit colours: shading runs on 8 bits per channel */
    void (*draw_gouraud_triangle)(const GrTriangle* t);
    void (*draw_textured_triangle)(const GrTriangle* t);
    void (*draw_shaded_textured_triangle)(const GrTriangle* t);
    void (*draw_flat_rect)(int x, int y, int w, int h, uint16_t colour);
    void (*draw_textured_rect)(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                               int texpage);
    /* destination box filled from texels u0..u1, v0..v1 (ends exclusive) */
    void (*draw_textured_rect_scaled)(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                      int clut_x, int clut_y, int texpage);
    void (*draw_line)(int x0, int y0, int x1, int y1, uint16_t colour);
    /* 24-bit colours */
    void (*draw_shaded_line)(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1);
    /* 0xAARRGGBB words, alpha 0xFF; returns pixels written */
    int (*render_display)(uint32_t* out, int stride_bytes, int x, int y, int w, int h);
    int (*render_display_hires)(uint32_t* out, int stride_bytes, int x, int y, int w, int h);
    void (*vram_write)(int x, int y, uint16_t pixel);
    uint16_t (*vram_read)(int x, int y);
    void (*vram_transfer_in)(int x, int y, int w, int h, const uint16_t* src);
    void (*vram_transfer_out)(int x, int y, int w, int h, uint16_t* dst);
    void (*set_draw_area)(int left, int top, int right, int bottom);
    void (*get_draw_area)(int* left, int* top, int* right, int* bottom);
    void (*set_draw_offset)(int x, int y);
    /* optional wide-surface slots */
    void (*wide_configure)(int width, int margin);
    void (*wide_set_view)(int enabled, int shift, int pad_left, int pad_right);
    uint16_t* (*wide_set_target)(int key);
    void (*wide_disable_target)(void);
    void (*wide_clear)(int key, int y, int h, uint16_t colour);
    void (*wide_clear_margins)(int key, int y, int h, uint16_t colour, int flags);
    int (*render_wide_display)(uint32_t* out, int stride_bytes, int key, int y, int h);
    int (*wide_dump_full)(uint32_t* out, size_t capacity, int* width, int* height, int key);
    /* optional */
    void (*set_depth_triangle)(int valid, float z0, float z1, float z2);
    /* optional: texture-replacement event replayed on the back end's thread */
    void (*hd_texture_note)(int kind, int a0, int a1, int a2, int a3, int a4, int a5);
    /* optional: brackets a CPU-to-VRAM upload */
    void (*vram_upload_open)(int open);
    /* optional; semi_mode -1 = no blending, else 0..3 */
    void (*wide_feedback_rect)(int src_key, int src_x, int src_y, int dst_x, int dst_y, int w,
                               int h, int r, int g, int b, int raw, int semi_mode);
    /* optional: the palette cache read out, and replaced (valid 0 empties it) */
    void (*palette_cache_get)(GrPaletteCache* out);
    void (*palette_cache_set)(const GrPaletteCache* in);
    /* optional: a triangle of homogeneous vertices, 8 doubles each (x, y,
       w, u, v, r, g, b); semi -1 = opaque */
    void (*draw_projected_triangle)(const double* v, int tpage, int clut_x, int clut_y, int raw, int semi,
                                    int perspective);
    /* optional: projected triangles can be drawn now */
    int (*projective_supported)(void);
    /* optional: the replacement-image cache emptied, and asked for an
       entry of a generation (1 with its size when it holds it) */
    void (*hd_cache_clear)(void);
    int (*hd_cache_lookup)(uint64_t entry, uint64_t generation, int* width, int* height);
    /* optional: the 3D sources of the next triangle (3 identities, 9
       camera-space coordinates, 3 projection distances, 3 + 3 screen
       coordinates as drawn) */
    void (*fg_source)(const uint32_t* ids, const int32_t* xyz, const int32_t* h, const float* sx,
                      const float* sy);
} RenderBackend;

/* Kinds of hd_texture_note. */
enum {
    GR_HD_NOTE_INVALIDATE = 0,   /* x, y, w, h */
    GR_HD_NOTE_UPLOAD_DONE = 1,  /* x, y, w, h */
    GR_HD_NOTE_UPLOAD_BEGIN = 2, /* x, y, w, h */
    GR_HD_NOTE_COPY_BEGIN = 3,   /* dst x, dst y, w, h, src x, src y */
    GR_HD_NOTE_COPY_END = 4,
};

extern const RenderBackend SW_BACKEND;

#ifdef __cplusplus
}
#endif
