// Native-wide surfaces of the OpenGL back end: up to four companion
// surfaces wider than the 4:3 picture, one per framebuffer the game draws
// into (keyed by its VRAM x). Every batch is drawn a second time into the
// current one, shifted so that VRAM column x lands on canvas column
// x - key + margin + view shift; the 4:3 centre can instead be copied from
// the VRAM surface before the surface is read. Also the back-end slots that
// configure, clear, read and copy between them.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr int kGlWideSlots = 4;

struct GlWideSlot {
    unsigned tex, rb, fbo; // fbo 0: free
    int base = -1;         // key served
    int as;                // scale it was allocated at
    int x0, y0, x1, y1;    // touched rectangle, canvas pixels, half-open
    int dyn_y0, dyn_y1;    // rows dynamic resolution carries
};

struct GlWide {
    int w, off;         // canvas width and side margin (VRAM pixels); w 0: off
    unsigned cur;       // framebuffer of the current target, 0 none
    int cur_base;       // its key
    int view_enabled, view_shift, pad_left, pad_right;
    int fast = 1;       // centre copy mode
    int ablate;         // 0..3 diagnostic
    int refused_logged;
    GlWideSlot slot[kGlWideSlots];
    // the surface under a blended batch, for the wide pass
    unsigned back_tex, back_fbo;
    int back_w, back_h;
    int suppress;       // a draw handles the wide surface itself
    int stencil_full = -1; // switch read once; -1 not yet
    // widescreen settings the pass reads (the engine sets them)
    // phase mode on: backdrop membership is the engine's verdict, as the
    // software wide surfaces take it
    int tex_edge_pct, bd_phase_mode = 1, bd_phase_thresh = 24, flat_backdrop;
    // counters
    int64_t fbo_creates, wst_rebuilds, wst_deferred, bdg_applied;
    uint64_t wst_px;
    int cfgs, sets, clears;
    // the edge stretch's half-width, geometry and textured programs
    int geo_uXband = -2, tex_uXband = -2;
    // feedback program
    unsigned fb_prog;
    int fb_rect, fb_size, fb_src, fb_dst_scale, fb_src_delta, fb_mod, fb_raw, fb_accurate, fb_back, fb_blend,
        fb_check;
};
extern GlWide g_glw;

// The record as before any surface (no GL calls: at shut-down the context
// already took the objects with it).
void gl_wide_reset(void);

// The surface for a key, allocated on first use; 0 when native-wide is off,
// the GPU limit is exceeded, four keys hold surfaces or allocation fails.
unsigned wide_fbo_for(int key);
int wide_alloc_surface(int scale, unsigned* tex, unsigned* rb, unsigned* fbo);
void wide_free_all(void);
// Grows a slot's touched rectangle (clamped to the canvas).
void wst_add(int slot, int x0, int y0, int x1, int y1);
// Stencil bit 0 made the mirror of the mask bits over the touched
// rectangle; with defer_centre the 4:3 part stays pending.
void wst_rebuild(int slot, int defer_centre);
// Every surface's stencil, as the full mask-stencil rebuild does.
void gl_wide_rebuild_stencils(void);
// Copies the 4:3 centre from the VRAM surface into the surface of base.
void wide_blit_center(unsigned fbo, int base);
int gl_wide_slot_of(unsigned fbo);
// The shared copy of a surface under a blended draw, as large as the canvas.
bool gl_wide_ensure_back(void);
// The canvas box [x0, x1) x [y0, y1) of a surface (clamped) onto the back
// copy; false when there is none.
bool gl_wide_copy_to_back(unsigned fbo, int x0, int y0, int x1, int y1);
// Before a batch with check-mask on: the current target's stencil.
void gl_wide_stencil_ready(void);
// Stencil bit 0 of a slot rebuilt over a canvas box at once.
void gl_wide_stencil_box(int slot, int x0, int y0, int x1, int y1);

// Centre copy mode applies now: no split-screen viewport, no view, and the
// engine does not ask for the whole background composed on the surface.
int gl_wide_centre_copy_allowed(void);
// The engine's edge-fill percentage and flat-backdrop switch, taken over.
void gl_wide_follow_engine(void);
// Backdrop gate of a primitive (0 none, 1 stretch, 2 edge stretch) from
// its vertices' x at stride floats.
int gl_wide_prim_gate(const float* v, int count, int stride, int textured);
// Stretch factor and centre of a gate.
void wide_bd_scale(int gate, float* scale, float* centre);
// 1 when the columns x0..x1 lie inside the 4:3 centre.
int mirror_x_center_only(int x0, int x1);

// The second pass of a batch. prepare runs before the batch's VRAM draw
// (stencil readiness, the touched rectangle) and says whether the pass
// runs and where; draw runs after it, now or from the deferred queue, with
// the batch's program, vertex array and buffer bound (it copies what a
// blended batch reads first, binding framebuffers and unit 3).
enum { GL_WIDE_FLAT = 0, GL_WIDE_TEX = 1 };
struct GlWidePass {
    int run;
    int kind;
    unsigned fbo;        // the target when prepared
    int xoff;
    float scale, centre; // backdrop stretch
    int x0, y0, x1, y1;  // canvas box
    int band_x, band_w, band_y, band_h; // scissor, canvas pixels
    int blends;
    int depth; // PGXP depth mode of the batch (2: depth only)
};
GlWidePass gl_wide_pass_prepare(int kind, const float* v, int n, int stride, int blends, int gate, int depth);
void gl_wide_pass_draw(const GlWidePass& p, int n, int primitive, int mask, int check);

// A flat rectangle over the whole 4:3 picture fills whole canvas rows on
// the current target: covers tells whether [x, x + w) is one, and
// full_row draws rows [y, y + h) with the colour and alpha code of the
// six-float vertex v (its own VRAM draw skips the wide pass meanwhile).
int gl_wide_full_row_covers(int x, int w);
void gl_wide_full_row(int y, int h, const float* v, int blend, int mask);

// The back-end slots.
void glb_wide_configure(int width, int offset);
void glb_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
uint16_t* glb_wide_set_target(int key);
void glb_wide_disable_target(void);
void glb_wide_clear(int key, int y, int h, uint16_t colour);
void glb_wide_clear_margins(int key, int y, int h, uint16_t colour, int sides);
// The colour texture of the surface of key, its centre settled, for the
// presenter; *scale its internal scale, *fbo its framebuffer. 0 without a
// surface.
unsigned gl_wide_present_source(int key, int* scale, unsigned* fbo = nullptr);
int glb_render_wide_display(uint32_t* buf, int stride, int key, int y, int h);
int glb_wide_dump_full(uint32_t* buf, size_t max_pixels, int* out_w, int* out_h, int key);
void glb_wide_feedback_rect(int src_key, int src_x, int src_y, int dst_x, int dst_y, int w, int h, int mod_r,
                            int mod_g, int mod_b, int raw, int blend);
