// The OpenGL back end's slots: state slots store what the batches and
// vertices need and forward to the software back end; draw slots apply the
// software mirror rule, then draw onto the GL surface. CPU VRAM writes go
// to the CPU copy and their rectangles are uploaded onto the surface;
// reads of the CPU copy read GL's pixels back unless it is authoritative.
#include "gpu/gl_present.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_hd_cache.h"

#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_fill_copy.h"
#include "gpu/gl_mask24.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_projected.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_sample.h"
#include "gpu/gl_state.h"
#include "gpu/gl_textured.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"

// Serves the renderer's function table with OpenGL, using the software back end as mirror and as
// keeper of the CPU copy of VRAM. State slots record values in this shared draw state and pass
// most of them on to the software side. Draw slots turn a primitive into six-float vertices, note
// the touched box and hand the vertices to batches, which are drawn later. A state change that a
// waiting batch depends on therefore has to flush before the state is overwritten. Reads of VRAM
// or of the display first bring the CPU copy up to date, then let the software side answer.
GlDrawState g_gld;

void gl_draw_state_reset(void) { g_gld = GlDrawState{}; }

namespace {

const RenderBackend& SW = SW_BACKEND;

// The software mirror rule: true when the software rasteriser draws too.
bool sw_draws() { return !g_glr.raster_ok || g_glr.cpu_auth_dual; }
// The first step of every slot that draws or touches VRAM: the 24-bit
// policy; true when GL draws.
bool gl_draws()
{
    if (!g_glr.raster_ok) return false;
    gl_depth24_policy();
    return true;
}

} // namespace

// Evaluates one colour channel's plane at the three corners, in units of 1/4096. The gradients are
// truncated by integer division, and 2048 adds the half for rounding. With corners (0,0), (10,0),
// (0,10) and values 0, 100, 0 the area is 100 and gx is 1000 * 4096 / 100 = 40960, that is 10 per
// pixel, so out[1] is 100.5 less 10 * kGlSampleX. Taking the sample offset off here makes GL's
// interpolation at its sample give the value of the pixel's own position.
void gl_plane_at_vertices(const int* xs, const int* ys, const int* attr, double* out)
{
    const int64_t ex1 = xs[1] - xs[0], ey1 = ys[1] - ys[0];
    const int64_t ex2 = xs[2] - xs[0], ey2 = ys[2] - ys[0];
    const int64_t area = ex1 * ey2 - ex2 * ey1;
    const int64_t a0 = attr[0], d1 = attr[1] - a0, d2 = attr[2] - a0;
    // Corners on one line have no area; both gradients become 0 and all three corners take the
    // first one's value.
    const int64_t gx = area ? (d1 * ey2 - d2 * ey1) * 4096 / area : 0;
    const int64_t gy = area ? (d2 * ex1 - d1 * ex2) * 4096 / area : 0;
    for (int i = 0; i < 3; i++) {
        const double f = (double)(a0 * 4096 + 2048 + gx * (xs[i] - xs[0]) + gy * (ys[i] - ys[0])) -
                         (double)gx * kGlSampleX - (double)gy * kGlSampleY;
        out[i] = f / 4096.0;
    }
}

// Records which pixels a primitive may change, as an inclusive box clipped to the draw area and
// then to the 1024 by 512 VRAM. With an area from 0 to 319, a box from 300 to 400 counts as 300 to
// 319.
void gl_note_draw_box(int x0, int y0, int x1, int y1)
{
    GlRenderer& r = g_glr;
    const GlDrawState& d = g_gld;
    if (x0 < d.area_x1) x0 = d.area_x1;
    if (y0 < d.area_y1) y0 = d.area_y1;
    if (x1 > d.area_x2) x1 = d.area_x2;
    if (y1 > d.area_y2) y1 = d.area_y2;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > 1023) x1 = 1023;
    if (y1 > 511) y1 = 511;
    // Counted before the empty test, so primitives clipped away completely count too.
    g_gld.scene_prims++;
    if (x0 > x1 || y0 > y1) {
        // Nothing visible was touched, so no rectangle grows, but the surface still counts as
        // changed.
        if (!gl_cpu_authoritative()) r.gpu_dirty = 1;
        return;
    }
    r.pack_dirty.grow(x0, y0, x1, y1);
    gl_present_note_dirty(x0, y0, x1, y1);
    if (r.out_scale > 1) r.stencil_stale.grow(x0, y0, x1, y1);
    // While the CPU copy is authoritative it must not be marked stale, or a later read would fetch
    // GL's pixels over it.
    if (!gl_cpu_authoritative()) {
        r.cpu_dirty.grow(x0, y0, x1, y1);
        r.gpu_dirty = 1;
    }
}

namespace {

// -1 means opaque; 0 to 3 are the semi-transparency modes.
int blend_mode() { return g_gld.semi_en ? g_gld.semi_mode : -1; }

// Packs two flags into the alpha float: 1 for the mask bit, plus 262144 for dithering. Both set
// gives 262145, which a float holds exactly, so the two can be told apart again.
float alpha_code(bool shaded)
{
    const GlDrawState& d = g_gld;
    float a = d.mask_set ? 1.0f : 0.0f;
    if (shaded && d.dither_mode && d.dither_bit) a += 262144.0f;
    return a;
}

// Writes one vertex as x, y, red, green, blue, code. A 5-bit channel is widened by 8 without
// filling the low bits, so 31 becomes 248/255, not 1.
void vertex15(float* v, int x, int y, uint32_t c, float a)
{
    v[0] = (float)x;
    v[1] = (float)y;
    v[2] = (float)((c & 31) * 8) / 255.0f;
    v[3] = (float)(((c >> 5) & 31) * 8) / 255.0f;
    v[4] = (float)(((c >> 10) & 31) * 8) / 255.0f;
    v[5] = a;
}

// Shaded colours follow the console's planes (gl_plane_at_vertices).
void gouraud_vertices(const GrTriangle* t, float a, float* v)
{
    for (int i = 0; i < 3; i++) {
        v[i * 6] = (float)t->x[i];
        v[i * 6 + 1] = (float)t->y[i];
        v[i * 6 + 5] = a;
    }
    for (int c = 0; c < 3; c++) {
        int attr[3];
        // Shaded colours carry 8 bits per channel, red in the low byte, unlike the 15-bit colour
        // of flat primitives.
        for (int i = 0; i < 3; i++) attr[i] = (int)((t->c[i] >> (8 * c)) & 0xFF);
        double f[3];
        gl_plane_at_vertices(t->x, t->y, attr, f);
        for (int i = 0; i < 3; i++) v[i * 6 + 2 + c] = (float)(f[i] / 255.0);
    }
}

// Shared end of the untextured triangle slots. Waiting textured triangles and CPU uploads go out
// first, so that what was issued earlier lands underneath this triangle.
void geometry_triangle(float* v)
{
    flush_tex_batch(GL_SITE_TEX_BEFORE_FLAT);
    flush_cpu_upload();
    // The box comes from the console's whole-number positions, before the vertices go to the
    // precise-position step.
    int x0 = (int)v[0], x1 = x0, y0 = (int)v[1], y1 = y0;
    for (int i = 1; i < 3; i++) {
        const int x = (int)v[i * 6], y = (int)v[i * 6 + 1];
        x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
        y0 = y < y0 ? y : y0, y1 = y > y1 ? y : y1;
    }
    gl_note_draw_box(x0, y0, x1, y1);
    const int depth = pgxp_prepare_triangle(v, 6, 2, -1, blend_mode(), g_glr.hr_scale);
    gl_flat_add_triangle(v, blend_mode(), g_gld.mask_set, gl_wide_prim_gate(v, 3, 6, 0), depth,
                         g_glpx.pz_valid ? 1 : 0);
}

// Takes two end vertices, notes their box and widens the line into two triangles, with the same
// flushes first as for a triangle.
void geometry_line(const float* a, const float* b)
{
    flush_tex_batch(GL_SITE_TEX_BEFORE_FLAT);
    flush_cpu_upload();
    const int ax = (int)a[0], ay = (int)a[1], bx = (int)b[0], by = (int)b[1];
    gl_note_draw_box(ax < bx ? ax : bx, ay < by ? ay : by, ax > bx ? ax : bx, ay > by ? ay : by);
    float q[36];
    line_to_quad(a, b, q);
    gl_flat_add_line(q, 6, blend_mode(), g_gld.mask_set);
}

// ---- slots ----

void glb_init(uint16_t* vram)
{
    // the console's drawing state starts again, as the software back
    // end's does; the renderer's settings stay
    gl_flush_all(GL_SITE_SETTINGS);
    GlDrawState& d = g_gld;
    // d refers to g_gld itself, so the settings need a real copy before the reset wipes them.
    const GlDrawState keep = d;
    d = GlDrawState{};
    d.tex_filter = keep.tex_filter, d.tex_lod = keep.tex_lod, d.tex_aniso = keep.tex_aniso;
    d.accurate_blend = keep.accurate_blend, d.dither_mode = keep.dither_mode;
    d.vram = vram;
    SW.init(vram);
}

int glb_set_scale(int scale)
{
    // Only a request: 0 becomes 1 and 64 becomes 32. The software side stays at native size
    // whatever is asked.
    g_glr.req_scale = scale < 1 ? 1 : scale > 32 ? 32 : scale;
    SW.set_scale(1);
    return g_glr.req_scale;
}

// Until a context exists there is no actual scale to report, so the requested one is returned.
int glb_scale() { return g_glr.ctx ? g_glr.out_scale : g_glr.req_scale; }

int glb_set_texture_filter(int mode, int option)
{
    g_gld.tex_filter = mode >= 0 && mode < 4 ? mode : 0;
    // The software side is told only on or off; modes 1 to 3 all reach it as 1.
    SW.set_texture_filter(mode != 0 ? 1 : 0, option);
    return g_gld.tex_filter;
}

int glb_texture_filter() { return g_gld.tex_filter; }

void glb_set_semi_transparency(int on, int mode)
{
    g_gld.semi_en = on ? 1 : 0;
    g_gld.semi_mode = mode & 3;
    SW.set_semi_transparency(on, mode);
}

void glb_set_mask_bits(int set, int check)
{
    // the flushes read the current check bit
    if ((check ? 1 : 0) != g_gld.mask_check) {
        // Must come before mask_check changes below, so that waiting primitives are drawn under
        // the check they were issued with.
        gl_flush_all(GL_SITE_CHECK_MASK);
        if (check && g_glr.raster_ok) {
            // Checking needs stencils that match the mask bits in VRAM, so queued uploads land
            // before the stencils are rebuilt.
            flush_cpu_upload();
            if (!g_glr.stencil_valid) gl_rebuild_mask_stencils();
        }
    }
    // Changing only the set bit needs no flush, because each flat primitive takes its own mask_set
    // into the batch.
    g_gld.mask_set = set ? 1 : 0;
    g_gld.mask_check = check ? 1 : 0;
    SW.set_mask_bits(set, check);
}

// Unpacks four 5-bit fields. The word 2083 gives mask x 3, mask y 1, offset x 2 and offset y 0.
void glb_set_texture_window(uint32_t word)
{
    g_gld.tw_mask_x = word & 31;
    g_gld.tw_mask_y = (word >> 5) & 31;
    g_gld.tw_off_x = (word >> 10) & 31;
    g_gld.tw_off_y = (word >> 15) & 31;
    SW.set_texture_window(word);
}

void glb_set_color_modulation(int r, int g, int b, int raw)
{
    g_gld.mod_r = r, g_gld.mod_g = g, g_gld.mod_b = b, g_gld.mod_raw = raw;
    SW.set_color_modulation(r, g, b, raw);
}

void glb_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    gl_pgxp_set_precise(valid, x0, y0, x1, y1, x2, y2);
    SW.set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
}

void glb_set_perspective_triangle(int valid, float w0, float w1, float w2)
{
    gl_pgxp_set_perspective(valid, w0, w1, w2);
    SW.set_perspective_triangle(valid, w0, w1, w2);
}

// The software back end has no depth.
void glb_set_depth_triangle(int valid, float z0, float z1, float z2) { gl_pgxp_set_depth(valid, z0, z1, z2); }

// For untextured primitives this has an effect only when they are shaded and dither_mode is on as
// well (see alpha_code).
void glb_set_dither(int on) { g_gld.dither_bit = on != 0; }

void glb_fill_rect(int x, int y, int w, int h, uint16_t colour)
{
    // A refused fill leaves both back ends untouched, and no depth clear is requested for it.
    if (gl_pass_active() && gl_pass_refuse_wrapped("fill", x, y, w, h)) return;
    gl_pgxp_request_clear(GL_DEPTH_CLEAR_FILL);
    if (sw_draws()) SW.fill_rect(x, y, w, h, colour);
    if (gl_draws()) gl_fill_rect(x, y, w, h, colour);
}

void glb_copy_rect(int sx, int sy, int dx, int dy, int w, int h)
{
    // Only the destination is tested, since the source is merely read.
    if (gl_pass_active() && gl_pass_refuse_wrapped("copy", dx, dy, w, h)) return;
    if (sw_draws()) SW.copy_rect(sx, sy, dx, dy, w, h);
    if (gl_draws()) gl_copy_rect(sx, sy, dx, dy, w, h);
}

void glb_draw_flat_triangle(const GrTriangle* t)
{
    if (sw_draws()) SW.draw_flat_triangle(t);
    if (!gl_draws()) return;
    float v[18];
    const float a = alpha_code(false);
    // One 15-bit colour, c[0], serves all three corners.
    for (int i = 0; i < 3; i++) vertex15(v + i * 6, t->x[i], t->y[i], t->c[0], a);
    geometry_triangle(v);
}

void glb_draw_gouraud_triangle(const GrTriangle* t)
{
    if (sw_draws()) SW.draw_gouraud_triangle(t);
    if (!gl_draws()) return;
    // Raised only while this triangle is handed on, then lowered so that the next flat primitive
    // does not count as shaded.
    g_gld.prim_shaded = 1;
    float v[18];
    gouraud_vertices(t, alpha_code(true), v);
    geometry_triangle(v);
    g_gld.prim_shaded = 0;
}

void glb_draw_textured_triangle(const GrTriangle* t)
{
    if (sw_draws()) SW.draw_textured_triangle(t);
    if (!gl_draws()) return;
    const GlDrawState& d = g_gld;
    // The modulation colour is state, not part of the triangle, so it is copied to all corners.
    // Red 128, green 64 and blue 32 pack to 0x204080.
    const uint32_t c = (uint32_t)d.mod_r | (uint32_t)d.mod_g << 8 | (uint32_t)d.mod_b << 16;
    const uint32_t colours[3] = {c, c, c};
    gl_textured_triangle(t, colours, d.mod_raw);
}

void glb_draw_shaded_textured_triangle(const GrTriangle* t)
{
    if (sw_draws()) SW.draw_shaded_textured_triangle(t);
    if (!gl_draws()) return;
    // Here the colours and the raw flag come from the triangle, and the modulation state is not
    // consulted.
    gl_textured_triangle(t, t->c, t->raw);
}

void glb_draw_flat_rect(int x, int y, int w, int h, uint16_t colour)
{
    if (sw_draws()) SW.draw_flat_rect(x, y, w, h, colour);
    if (!gl_draws() || w <= 0 || h <= 0) return;
    const float a = alpha_code(false);
    // over the whole 4:3 picture: its own draw fills the canvas rows
    const bool full_row = gl_wide_full_row_covers(x, w);
    if (full_row) {
        // Earlier primitives must be out before suppress is raised, otherwise it would apply to
        // them as well.
        gl_flush_all(GL_SITE_FLAT_KEY);
        g_glw.suppress = 1;
    }
    // The rectangle becomes two triangles sharing the diagonal from top right to bottom left.
    // Their corners lie on x + w and y + h, so the noted box is one pixel larger than the
    // rectangle on the right and bottom: x 0 with width 16 notes 0 to 16.
    float v[18];
    vertex15(v, x, y, colour, a);
    vertex15(v + 6, x + w, y, colour, a);
    vertex15(v + 12, x, y + h, colour, a);
    geometry_triangle(v);
    vertex15(v, x + w, y, colour, a);
    vertex15(v + 6, x, y + h, colour, a);
    vertex15(v + 12, x + w, y + h, colour, a);
    geometry_triangle(v);
    if (!full_row) return;
    // The two triangles have to be drawn while suppress is still set; only then may the canvas row
    // be added.
    flush_flat_batch(GL_SITE_FLAT_KEY);
    g_glw.suppress = 0;
    gl_wide_full_row(y, h, v, blend_mode(), g_gld.mask_set);
}

void glb_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage)
{
    if (sw_draws()) SW.draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage);
    // Unscaled means one texel per pixel, so the end is start plus size: u 10 with width 16 runs
    // to 26. The start is cut to 16 bits first, the end is not.
    if (gl_draws()) gl_textured_rect(x, y, w, h, u & 0xFFFF, v & 0xFFFF, (u & 0xFFFF) + w, (v & 0xFFFF) + h, clut_x,
                                     clut_y, texpage);
}

void glb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x,
                                   int clut_y, int texpage)
{
    if (sw_draws()) SW.draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
    if (gl_draws()) gl_textured_rect(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
}

void glb_draw_line(int x0, int y0, int x1, int y1, uint16_t colour)
{
    if (sw_draws()) SW.draw_line(x0, y0, x1, y1, colour);
    if (!gl_draws()) return;
    float a[6], b[6];
    const float code = alpha_code(false);
    vertex15(a, x0, y0, colour, code);
    vertex15(b, x1, y1, colour, code);
    geometry_line(a, b);
}

void glb_draw_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1)
{
    if (sw_draws()) SW.draw_shaded_line(x0, y0, c0, x1, y1, c1);
    if (!gl_draws()) return;
    g_gld.prim_shaded = 1;
    // per channel 4096 a + 2048 stepped by the truncated gradient per
    // point: the far end's value is the start's plus n steps
    float a[6], b[6];
    const float code = alpha_code(true);
    const int dx = x1 - x0, dy = y1 - y0;
    const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int n = adx > ady ? adx : ady;
    a[0] = (float)x0, a[1] = (float)y0, a[5] = code;
    b[0] = (float)x1, b[1] = (float)y1, b[5] = code;
    for (int c = 0; c < 3; c++) {
        const int64_t ca = (c0 >> (8 * c)) & 0xFF, cb = (c1 >> (8 * c)) & 0xFF;
        // The step truncates as the console's does. From 0 to 100 in 3 steps it is 409600 / 3 =
        // 136533, so the far end becomes 411647 / 4096, just under 100.5. A single point has n = 0
        // and takes no step.
        const int64_t step = n > 0 ? (cb - ca) * 4096 / n : 0;
        a[2 + c] = (float)((double)(ca * 4096 + 2048) / (4096.0 * 255.0));
        b[2 + c] = (float)((double)(ca * 4096 + 2048 + step * n) / (4096.0 * 255.0));
    }
    geometry_line(a, b);
    g_gld.prim_shaded = 0;
}

void glb_vram_write(int x, int y, uint16_t pixel)
{
    if (gl_pass_active() && gl_pass_refuse_write("poke", x & 1023, y & 511, 1, 1)) return;
    // Waiting primitives were issued before this write, so they are drawn before the CPU copy
    // changes.
    if (gl_draws()) gl_flush_batches(GL_SITE_VRAM);
    SW.vram_write(x, y, pixel);
    // Queued after the CPU copy has the pixel, with the coordinates wrapped into VRAM: x 1030
    // becomes 6.
    if (gl_draws()) gl_upload_queue(x & 1023, y & 511, x & 1023, y & 511);
}

void glb_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src)
{
    if (gl_pass_active() && gl_pass_refuse_wrapped("upload", x, y, w, h)) return;
    // Asked once and kept, so the 24-bit policy runs a single time per transfer.
    const bool gl_on = gl_draws();
    if (gl_on) gl_flush_batches(GL_SITE_VRAM);
    SW.vram_transfer_in(x, y, w, h, src);
    // An empty transfer still reaches the software side but has nothing to upload.
    if (!gl_on || w <= 0 || h <= 0) return;
    if (g_glr.depth24_skip_up && gpu_display_is_depth24()) {
        // a movie frame onto the 24-bit picture stays in the CPU copy; a
        // whole-VRAM upload still goes, over a band cleared first
        const bool whole = w >= 1024 && h >= 512;
        const bool skip = gl_depth24_skips_upload(x, y, w, h);
        if (skip || whole) {
            if (whole) g_glr.d24_band.valid = 0;
            gl_depth24_mark_scanout_band();
            // A skipped movie frame ends here; a whole-VRAM transfer goes on to the upload below.
            if (!whole) return;
        }
    }
    gl_upload_transfer(x, y, w, h);
}

void glb_set_draw_area(int x1, int y1, int x2, int y2)
{
    const GlDrawState& d = g_gld;
    // Setting the same area again requests no depth clear, although the batches are flushed either
    // way.
    if (x1 != d.area_x1 || y1 != d.area_y1 || x2 != d.area_x2 || y2 != d.area_y2)
        gl_pgxp_request_clear(GL_DEPTH_CLEAR_DRAW_AREA);
    // Batches drawn later must not see the new area, so they go out before it is stored.
    gl_flush_batches(GL_SITE_DRAW_AREA);
    g_gld.area_x1 = x1, g_gld.area_y1 = y1, g_gld.area_x2 = x2, g_gld.area_y2 = y2;
    SW.set_draw_area(x1, y1, x2, y2);
}

void glb_set_draw_offset(int x, int y)
{
    gl_flush_batches(GL_SITE_DRAW_OFFSET);
    g_gld.off_x = x, g_gld.off_y = y;
    SW.set_draw_offset(x, y);
}

} // namespace

// The console plots point k of n = max(|dx|, |dy|) steps at x0 + k dx / n,
// y0 + k dy / n rounded to the nearest pixel (x ties to the left, y ties
// to the larger y). The quad covers, along the major axis, the half pixel
// beyond each end and, across it, the one pixel around the line, placed
// for GL's samples (gl_sample.h) so that the rounding falls as the
// console's (to within the rasteriser's 1/256 snap). Colours vary along
// the major axis only, as the console steps them per point.
void line_to_quad(const float* a, const float* b, float* out)
{
    const float x0 = a[0], y0 = a[1], x1 = b[0], y1 = b[1];
    const float dx = x1 - x0, dy = y1 - y0;
    const float adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const float n = adx > ady ? adx : ady;
    const float sx = kGlSampleX, sy = kGlSampleY, snap = 1.0f / 256.0f;
    float p[6][2], t[6]; // position and the step k at it
    // Equal distances count as x-major, so the other branch always has dy different from 0 and may
    // divide by it.
    if (adx >= ady) {
        const float sgn = dx < 0 ? -1.0f : 1.0f;
        // dx is 0 here only when both ends coincide; the quad is then one pixel in size.
        const float m = dx != 0 ? dy / dx : 0.0f;
        // Half a pixel is added at each end in the direction of travel: a line from x 0 to 4 spans
        // -0.5 to 4.5, and one from 4 to 0 spans 4.5 to -0.5.
        const float xa = x0 - 0.5f * sgn, xb = x1 + 0.5f * sgn;
        // the centre line as seen from the sample's column
        const float ya = y0 + (xa - sx - x0) * m, yb = y0 + (xb - sx - x0) * m;
        // Adding snap settles ties towards larger y; the steep branch subtracts it to settle them
        // towards the left.
        const float lo = -0.5f + sy + snap, hi = 0.5f + sy + snap;
        const float q[6][2] = {{xa, ya + lo}, {xb, yb + lo}, {xa, ya + hi}, {xb, yb + lo}, {xa, ya + hi}, {xb, yb + hi}};
        memcpy(p, q, sizeof p);
        // Multiplying by the sign makes steps count up from the start for lines running left as
        // well.
        for (int i = 0; i < 6; i++) t[i] = (p[i][0] - sx - x0) * sgn;
    } else {
        const float sgn = dy < 0 ? -1.0f : 1.0f;
        const float m = dx / dy;
        const float ya = y0 - 0.5f * sgn, yb = y1 + 0.5f * sgn;
        const float xa = x0 + (ya - sy - y0) * m, xb = x0 + (yb - sy - y0) * m;
        const float lo = -0.5f + sx - snap, hi = 0.5f + sx - snap;
        const float q[6][2] = {{xa + lo, ya}, {xb + lo, yb}, {xa + hi, ya}, {xb + lo, yb}, {xa + hi, ya}, {xb + hi, yb}};
        memcpy(p, q, sizeof p);
        for (int i = 0; i < 6; i++) t[i] = (p[i][1] - sy - y0) * sgn;
    }
    for (int i = 0; i < 6; i++) {
        out[i * 6] = p[i][0];
        out[i * 6 + 1] = p[i][1];
        // Runs slightly outside 0 to 1 at the added half pixels, so that the samples of the end
        // pixels get the end colours themselves.
        const float f = n > 0 ? t[i] / n : 0.0f;
        for (int c = 0; c < 3; c++) out[i * 6 + 2 + c] = a[2 + c] + (b[2 + c] - a[2 + c]) * f;
        // The code is a set of flags, so all six vertices carry the same value and interpolation
        // cannot blend it.
        out[i * 6 + 5] = a[5];
    }
}

namespace {

// The software side was given the same area by glb_set_draw_area, so it can answer for both.
void glb_get_draw_area(int* l, int* t, int* r, int* b) { SW.get_draw_area(l, t, r, b); }
// Reads of the CPU copy: GL's pixels come back into it first (nothing is
// read back while it is authoritative).
uint16_t glb_vram_read(int x, int y)
{
    // Called for the 24-bit policy alone, which has to run before the read-back; the answer does
    // not matter because the pixels come from the CPU copy either way.
    gl_draws();
    gl_ensure_cpu();
    return SW.vram_read(x, y);
}
void glb_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst)
{
    gl_draws();
    gl_ensure_cpu();
    SW.vram_transfer_out(x, y, w, h, dst);
}
int glb_render_display(uint32_t* out, int stride, int x, int y, int w, int h)
{
    // The picture is built by the software side from the CPU copy, so it needs the same two steps
    // as a VRAM read.
    gl_draws();
    gl_ensure_cpu();
    return SW.render_display(out, stride, x, y, w, h);
}
int glb_render_display_hires(uint32_t* out, int stride, int x, int y, int w, int h)
{
    gl_draws();
    gl_ensure_cpu();
    return SW.render_display_hires(out, stride, x, y, w, h);
}
void glb_palette_get(GrPaletteCache* out) { SW.palette_cache_get(out); }
void glb_palette_set(const GrPaletteCache* in) { SW.palette_cache_set(in); }

} // namespace

// Filled by position, so the order must follow the fields of RenderBackend. Neighbours with the
// same signature, such as the two display slots, would compile just as well if swapped. A null
// entry is a hook this back end does not provide.
extern "C" const RenderBackend GL_BACKEND = {
    "opengl",
    glb_init,
    glb_set_scale,
    glb_scale,
    glb_set_texture_filter,
    glb_texture_filter,
    glb_set_semi_transparency,
    glb_set_mask_bits,
    glb_set_texture_window,
    glb_set_color_modulation,
    glb_set_precise_triangle,
    glb_set_perspective_triangle,
    glb_set_dither,
    glb_fill_rect,
    glb_copy_rect,
    glb_draw_flat_triangle,
    glb_draw_gouraud_triangle,
    glb_draw_textured_triangle,
    glb_draw_shaded_textured_triangle,
    glb_draw_flat_rect,
    glb_draw_textured_rect,
    glb_draw_textured_rect_scaled,
    glb_draw_line,
    glb_draw_shaded_line,
    glb_render_display,
    glb_render_display_hires,
    glb_vram_write,
    glb_vram_read,
    glb_vram_transfer_in,
    glb_vram_transfer_out,
    glb_set_draw_area,
    glb_get_draw_area,
    glb_set_draw_offset,
    glb_wide_configure,
    glb_wide_set_view,
    glb_wide_set_target,
    glb_wide_disable_target,
    glb_wide_clear,
    glb_wide_clear_margins,
    glb_render_wide_display,
    glb_wide_dump_full,
    glb_set_depth_triangle,
    nullptr, /* hd_texture_note */
    nullptr, /* vram_upload_open */
    glb_wide_feedback_rect,
    glb_palette_get,
    glb_palette_set,
    gl_renderer_draw_projected_triangle,
    gl_renderer_projective_supported,
    gl_renderer_clear_hd_texture_cache,
    gl_renderer_hd_texture_cached,
    nullptr, /* fg_source: only recorded frames are generated from */
};
