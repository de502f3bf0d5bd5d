// The OpenGL renderer's state records: the context and its objects (made by
// gl_renderer_init_context), the drawing state the back-end slots write,
// and the coherence boxes every draw grows. Only the context's owner
// thread touches them.
#pragma once
#include <stdint.h>

struct PsxSdlWindow;
struct PsxGlContext;

// An inclusive VRAM rectangle with a valid flag.
struct GlBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, valid = 0;
    void grow(int ax0, int ay0, int ax1, int ay1);
};

constexpr int kGlUploadRects = 16;

struct GlPrograms {
    unsigned present, interp, geo, tex, blit, blit_hi, pack, stencil;
    // present
    int present_uTex, present_uUvRect, present_uTexSize, present_uSharpScale, present_uSharp, present_uGamma,
        present_uChroma, present_uScanline, present_uScanStrength, present_uScanLines, present_uScanScale,
        present_uExpand;
    // interpolation
    int interp_uScanline, interp_uScanStrength, interp_uScanLines, interp_uScanScale, interp_uPrev, interp_uCurr,
        interp_uAlpha, interp_uUvRect, interp_uBlendMode, interp_uGamma;
    // geometry
    int geo_uShift, geo_uXoff, geo_uXhalf, geo_uXscale, geo_uXcenter, geo_uZbias, geo_uBcls, geo_uBadd;
    // textured
    int uVram, uPalette, uSemipass, uSemimode, uMaskset, uHdTexture, tex_uBcls, tex_uShift, tex_uXoff, tex_uXhalf,
        tex_uXscale, tex_uXcenter, tex_uZbias;
    // blits
    int uBlitSrc, uBlitPass, uBlitMaskset, uBlitSrcDiv, uBlitSrcOff, uBlitShift;
    int uBhSrc, uBhPass, uBhMaskset, uBhSrcDiv, uBhSrcOff, uBhShift, uBhXoff, uBhXhalf;
    int uPackHr, uPackScale, uStencilSrc, uStencilOff;
    // looked up on first use by the appliers; -1 not yet
    int uAniso, tex_uAccurate, geo_uAccurate, tex_uDither, geo_uDither;
    // the blend of a batch (-1 none) and the back surface it reads
    int geo_uBlend, geo_uBack, tex_uBlend, tex_uBack;
};

struct GlRenderer {
    PsxSdlWindow* win;
    PsxGlContext* ctx;
    int raster_ok;
    int vendor_nvidia;
    int swap_interval = 1;
    uint32_t pt_interval_gen;
    int pt_on;
    // scale, limits and budget
    int req_scale = 1, hr_scale = 1, hr_alloc = 1, out_scale = 1, alloc_scale = 0;
    int gl_max_dim;
    uint64_t vram_budget;
    int scale_clamp_reason, scale_alloc_retries;
    int hiw;
    float shift_hr, shift_hi;
    // surfaces
    unsigned hr_tex, hr_rb, hr_fbo, raw_tex, raw_fbo, up_tex, up_fbo;
    // CPU words reach the raw surface through a pixel-unpack buffer
    // (made on first use) when pbo_upload is on
    unsigned raw_pbo;
    int pbo_upload;
    unsigned scratch_tex, scratch_fbo;
    // the surface as it was under the blended batch being drawn
    unsigned bk_tex, bk_fbo;
    int scratch_w, scratch_h;
    unsigned present_tex;
    int present_w, present_h;
    unsigned interp_tex[3];
    uint32_t* conv;
    unsigned last_fbo_status;
    GlPrograms p;
    unsigned geo_vao, geo_vbo, tex_vao, tex_vbo, blit_vao, blit_vbo, empty_vao, present_vao;
    // coherence and presentation tracking
    GlBox pack_dirty, stencil_stale, cpu_dirty;
    // CPU-written rectangles not yet on the GL surfaces
    GlBox up_rects[kGlUploadRects];
    int up_n;
    int gpu_dirty;
    int stencil_valid = 1;
    // the 24-bit skip state and the band of the GL surfaces that missed
    // the uploads skipped in it
    int depth24_skip_up;
    GlBox d24_band;
    int cpu_auth_dual = 0; // dual raster: start-up sets it for netplay games
};

extern GlRenderer g_glr;
// The record as before any context: no objects, scale 1, swap interval 1,
// dual raster off.
void gl_renderer_state_reset(void);

struct GlDrawState {
    uint16_t* vram;
    int tex_filter = 0, tex_lod = 0, tex_aniso = 1;
    // exact 5-bit arithmetic on the surface: the blends match the console's
    int accurate_blend = 1;
    int dither_mode = 1; // 0 off, 1 VRAM pixel grid, 2 surface pixel grid
    // textured batches run across texture-window changes
    int twin_batching = 1;
    int dither_bit;
    int semi_en, semi_mode;
    int mask_set, mask_check;
    int mod_r, mod_g, mod_b, mod_raw;
    int tw_mask_x, tw_mask_y, tw_off_x, tw_off_y;
    int area_x1 = 0, area_y1 = 0, area_x2 = 1023, area_y2 = 511;
    int off_x, off_y;
    int prim_shaded;
    uint64_t scene_prims, scene_prims_tex;
};

extern GlDrawState g_gld;
void gl_draw_state_reset(void);
