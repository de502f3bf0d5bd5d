// GL_RT_BACKEND: each slot records its operation into the render ring, or
// runs GL_BACKEND's slot directly (on the render thread, while the
// emulation thread holds the context, or when the mode is off), or takes
// the context first and then runs it directly. The emulation thread keeps
// a shadow of the state its callers read back (scale, draw area, wide
// surfaces), updated as each recorded operation will change it.
#include <string.h>

#include "gpu/gl_backend.h"
#include "gpu/gl_fg.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gr_neighbours.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"
#include "gpu/ws_tags.h"

// Splits the GPU core's calls between two threads by asking two questions. State and draw slots
// ask rth_record_mode and, on yes, pack their arguments as 32-bit words that rth_dispatch unpacks
// in the same order; slots that must return pixels or cache contents ask rth_take and run on
// GL_BACKEND once the context is theirs. A getter that can be answered without GL reads the shadow
// in g_rtm instead, so a slot that records a change to shadowed state must update the shadow in
// the same call. Word order, flag bits and payload sizes are a contract with the executor and
// change on both sides together.
GlRtMode g_rtm;
// Written by gl_rth_exec and rth_dispatch while records run: the class bits of the current
// primitive and the last recorded widescreen environment.
GlRtExec g_rthx;

namespace {

const RenderBackend& D = GL_BACKEND;

// True only for a caller off the render thread while the mode is on and the context is not held,
// which is when GL must not be called directly and GL_BACKEND's own state may lag behind the
// queued records.
bool rt_owns() { return g_rtm.on && !rt_on_render_thread() && !rt_held(); }

// The i32 words of a payload; false when nothing could be reserved.
bool put(int kind, int flags, const int32_t* w, int n)
{
    // n counts words, the ring counts bytes. The reservation must be filled and committed before
    // another can be opened, so nothing between begin and commit may record.
    void* p = rt_cmd_begin(kind, flags, (uint32_t)n * 4u);
    if (!p) return false;
    memcpy(p, w, (size_t)n * 4);
    rt_cmd_commit();
    return true;
}
// Every argument becomes one int32_t, so unsigned colours keep their bits but a float would lose
// its fraction; floats go through fbits first. At least one argument is needed, as an empty array
// does not compile, which is why RK_WIDE_TARGET_OFF carries a 0 that the executor ignores.
template <class... A> bool rec(int kind, A... a)
{
    const int32_t w[] = {(int32_t)a...};
    return put(kind, 0, w, (int)sizeof...(A));
}

// The widescreen classification of the primitive being recorded.
int prim_flags()
{
    if (g_rtm.wide_w <= 0 || !g_ws_bd_stretch_on) return 0;
    if (g_glw.bd_phase_mode) return 1 | ((psx_ws_prim_in_backdrop() & 3) << 2);
    return psx_ws_prim_is_tagged() ? 3 : 1;
}
template <class... A> bool rec_prim(int kind, A... a)
{
    const int32_t w[] = {(int32_t)a...};
    return put(kind, prim_flags(), w, (int)sizeof...(A));
}

int max_tex() { return g_glr.gl_max_dim; }

// A new wide surface is assumed allocated when the GPU's limit allows it
// and a key entry is free.
bool shadow_add_key(int key)
{
    // A key that already has an entry succeeds before the limit is looked at, so a known surface
    // stays known.
    for (int i = 0; i < 4; i++)
        if (g_rtm.base[i] == key) return true;
    // The larger of the allocated and the shadowed scale is tested against both dimensions. With a
    // limit of 16384 and scale 32 the height, 512 * 32 = 16384, just fits, while a width of 640
    // needs 20480 and is refused. A limit of 0 or less skips the test.
    const int s = g_glr.alloc_scale > g_rtm.scale ? g_glr.alloc_scale : g_rtm.scale;
    const int lim = max_tex();
    if (lim > 0 && (g_rtm.wide_w * s > lim || s * 512 > lim)) return false;
    for (int i = 0; i < 4; i++)
        if (g_rtm.base[i] == -1) {
            g_rtm.base[i] = key;
            return true;
        }
    // All four entries hold other keys: nothing is evicted, and the caller treats the surface as
    // absent.
    return false;
}

// ---- slots ----

void rtb_init(uint16_t* v)
{
    if (rth_take("init")) D.init(v);
}

int rtb_set_scale(int s)
{
    // Without the context the scale is left alone and the requested one is reported.
    if (!rth_take("set_scale")) return g_glr.req_scale;
    return D.set_scale(s);
}

// Answered from the shadow while the render thread owns GL, so a frequent query costs no
// hand-over.
int rtb_scale() { return rt_owns() ? g_rtm.scale : D.scale(); }

int rtb_set_texture_filter(int mode, int option)
{
    if (!rth_take("texture_filter")) return g_gld.tex_filter;
    return D.set_texture_filter(mode, option);
}

int rtb_texture_filter() { return rt_owns() ? g_gld.tex_filter : D.texture_filter(); }

void rtb_set_semi(int on, int mode)
{
    if (rth_record_mode()) rec(RK_SEMI, on, mode);
    else D.set_semi_transparency(on, mode);
}

void rtb_set_mask(int set, int check)
{
    if (rth_record_mode()) rec(RK_MASK, set, check);
    else D.set_mask_bits(set, check);
}

void rtb_set_tw(uint32_t word)
{
    if (rth_record_mode()) rec(RK_TEX_WINDOW, word);
    else D.set_texture_window(word);
}

void rtb_set_mod(int r, int g, int b, int raw)
{
    if (rth_record_mode()) rec(RK_MODULATION, r, g, b, raw);
    else D.set_color_modulation(r, g, b, raw);
}

void rtb_set_precise(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (rth_record_mode()) rec(RK_PRECISE, valid, x0, y0, x1, y1, x2, y2);
    else D.set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
}

int32_t fbits(float f)
{
    int32_t i;
    memcpy(&i, &f, 4);
    return i;
}

void rtb_set_persp(int valid, float w0, float w1, float w2)
{
    if (rth_record_mode()) rec(RK_PERSPECTIVE, valid, fbits(w0), fbits(w1), fbits(w2));
    else D.set_perspective_triangle(valid, w0, w1, w2);
}

void rtb_set_depth(int valid, float z0, float z1, float z2)
{
    if (rth_record_mode()) rec(RK_DEPTH, valid, fbits(z0), fbits(z1), fbits(z2));
    else D.set_depth_triangle(valid, z0, z1, z2);
}

void rtb_set_dither(int on)
{
    if (rth_record_mode()) rec(RK_DITHER, on ? 1 : 0);
    else D.set_dither(on);
}

void rtb_fill(int x, int y, int w, int h, uint16_t c)
{
    if (rth_record_mode()) rec(RK_FILL, x, y, w, h, c);
    else D.fill_rect(x, y, w, h, c);
}

void rtb_copy(int sx, int sy, int dx, int dy, int w, int h)
{
    if (rth_record_mode()) rec(RK_COPY, sx, sy, dx, dy, w, h);
    else D.copy_rect(sx, sy, dx, dy, w, h);
}

// The coordinates and colour are copied into the record, so the caller's triangle may change or go
// away as soon as this returns. The seven words match the first count in rth_decode_triangle.
void rtb_flat_tri(const GrTriangle* t)
{
    if (rth_record_mode())
        rec_prim(RK_FLAT_TRI, t->x[0], t->y[0], t->x[1], t->y[1], t->x[2], t->y[2], t->c[0] & 0xFFFF);
    else D.draw_flat_triangle(t);
}

void rtb_gouraud_tri(const GrTriangle* t)
{
    if (rth_record_mode())
        rec_prim(RK_GOURAUD_TRI, t->x[0], t->y[0], t->c[0], t->x[1], t->y[1], t->c[1], t->x[2], t->y[2], t->c[2]);
    else D.draw_gouraud_triangle(t);
}

void rtb_tex_tri(const GrTriangle* t)
{
    if (rth_record_mode())
        rec_prim(RK_TEX_TRI, t->x[0], t->y[0], t->u[0], t->v[0], t->x[1], t->y[1], t->u[1], t->v[1], t->x[2], t->y[2],
                 t->u[2], t->v[2], t->clut_x, t->clut_y, t->texpage & 0xFFFF);
    else D.draw_textured_triangle(t);
}

void rtb_shaded_tex_tri(const GrTriangle* t)
{
    // Nineteen words: five per vertex (x, y, u, v, colour), then the two CLUT coordinates, the
    // texture page and raw. The unshaded form leaves out the colours and raw, which makes fifteen.
    if (rth_record_mode())
        rec_prim(RK_SHADED_TEX_TRI, t->x[0], t->y[0], t->u[0], t->v[0], t->c[0], t->x[1], t->y[1], t->u[1], t->v[1],
                 t->c[1], t->x[2], t->y[2], t->u[2], t->v[2], t->c[2], t->clut_x, t->clut_y, t->texpage & 0xFFFF,
                 t->raw);
    else D.draw_shaded_textured_triangle(t);
}

void rtb_flat_rect(int x, int y, int w, int h, uint16_t c)
{
    if (rth_record_mode()) rec_prim(RK_FLAT_RECT, x, y, w, h, c);
    else D.draw_flat_rect(x, y, w, h, c);
}

void rtb_tex_rect(int x, int y, int w, int h, int u, int v, int cx, int cy, int page)
{
    if (rth_record_mode()) rec_prim(RK_TEX_RECT, x, y, w, h, u, v, cx, cy, page & 0xFFFF);
    else D.draw_textured_rect(x, y, w, h, u, v, cx, cy, page);
}

void rtb_tex_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int cx, int cy, int page)
{
    if (rth_record_mode()) rec_prim(RK_TEX_RECT_SCALED, x, y, w, h, u0, v0, u1, v1, cx, cy, page & 0xFFFF);
    else D.draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, cx, cy, page);
}

void rtb_line(int x0, int y0, int x1, int y1, uint16_t c)
{
    if (rth_record_mode()) rec_prim(RK_LINE, x0, y0, x1, y1, c);
    else D.draw_line(x0, y0, x1, y1, c);
}

void rtb_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1)
{
    if (rth_record_mode()) rec_prim(RK_SHADED_LINE, x0, y0, c0, x1, y1, c1);
    else D.draw_shaded_line(x0, y0, c0, x1, y1, c1);
}

// The pixels are wanted on return, so this cannot be queued; 0 tells the caller that out was not
// written.
int rtb_render_display(uint32_t* out, int stride, int x, int y, int w, int h)
{
    if (!rth_take("render_display")) return 0;
    return D.render_display(out, stride, x, y, w, h);
}

int rtb_render_display_hires(uint32_t* out, int stride, int x, int y, int w, int h)
{
    if (!rth_take("render_display_hires")) return 0;
    return D.render_display_hires(out, stride, x, y, w, h);
}

void rtb_vram_write(int x, int y, uint16_t px)
{
    if (rth_record_mode()) rec(RK_VRAM_WRITE, x, y, px);
    else D.vram_write(x, y, px);
}

uint16_t rtb_vram_read(int x, int y)
{
    if (!rth_take("vram_read")) return 0;
    return D.vram_read(x, y);
}

void rtb_transfer_in(int x, int y, int w, int h, const uint16_t* src)
{
    if (rth_record_mode()) {
        // An empty or negative rectangle counts as no pixels and records the 16-byte head alone.
        // The product is taken in 64 bits so that it cannot wrap before the size test below.
        const uint64_t n = w >= 1 && h >= 1 ? (uint64_t)w * (uint64_t)h : 0;
        const uint64_t bytes = 16 + 2 * n;
        // A full 1024 x 512 upload needs 16 + 1048576 bytes. That is over half of a 1 MiB ring, so
        // the reservation returns null and the upload takes the direct path below instead of being
        // lost.
        void* p = bytes <= 0xFFFFFFFFu ? rt_cmd_begin(RK_UPLOAD, 0, (uint32_t)bytes) : nullptr;
        if (p) {
            const int32_t head[4] = {x, y, w, h};
            memcpy(p, head, 16);
            // The pixels are copied now, because src belongs to the caller and may be reused
            // before the record runs.
            if (n) memcpy(static_cast<uint8_t*>(p) + 16, src, (size_t)(2 * n));
            rt_cmd_commit();
            return;
        }
        if (!rth_take("oversize_upload")) return;
    }
    D.vram_transfer_in(x, y, w, h, src);
}

void rtb_transfer_out(int x, int y, int w, int h, uint16_t* dst)
{
    if (!rth_take("vram_transfer_out")) {
        // The caller's buffer is zeroed when the context could not be had, so it never goes on
        // with uninitialised pixels.
        if (dst && w > 0 && h > 0) memset(dst, 0, (size_t)w * (size_t)h * 2);
        return;
    }
    D.vram_transfer_out(x, y, w, h, dst);
}

void rtb_set_draw_area(int x1, int y1, int x2, int y2)
{
    if (rth_record_mode()) {
        rec(RK_DRAW_AREA, x1, y1, x2, y2);
        // The shadow changes as soon as the record is queued, so rtb_get_draw_area returns the new
        // area even though the render thread has not reached it yet.
        g_rtm.area[0] = x1, g_rtm.area[1] = y1, g_rtm.area[2] = x2, g_rtm.area[3] = y2;
        return;
    }
    D.set_draw_area(x1, y1, x2, y2);
}

void rtb_get_draw_area(int* l, int* t, int* r, int* b)
{
    if (!rt_owns()) {
        D.get_draw_area(l, t, r, b);
        return;
    }
    *l = g_rtm.area[0], *t = g_rtm.area[1], *r = g_rtm.area[2], *b = g_rtm.area[3];
}

void rtb_set_draw_offset(int x, int y)
{
    if (rth_record_mode()) rec(RK_DRAW_OFFSET, x, y);
    else D.set_draw_offset(x, y);
}

void rtb_wide_configure(int width, int off)
{
    if (!rth_record_mode()) {
        D.wide_configure(width, off);
        return;
    }
    rec(RK_WIDE_CONFIGURE, width, off);
    // Without a working rasteriser the shadow stays as it was, although the call is still
    // recorded.
    if (!g_glr.raster_ok) return;
    if (width < 1) {
        g_rtm.cur = 0, g_rtm.wide_w = 0, g_rtm.wide_off = 0;
        for (int& b : g_rtm.base) b = -1;
        return;
    }
    // Surfaces belong to one width: a new width forgets all keys and the current target, while the
    // same width with another offset keeps them and only moves the offset.
    if (width != g_rtm.wide_w) {
        g_rtm.cur = 0;
        g_rtm.wide_w = width;
        for (int& b : g_rtm.base) b = -1;
    }
    g_rtm.wide_off = off;
}

void rtb_wide_set_view(int enabled, int shift, int pl, int pr)
{
    if (rth_record_mode()) rec(RK_WIDE_VIEW, enabled, shift, pl, pr);
    else D.wide_set_view(enabled, shift, pl, pr);
}

// Recording has no surface pointer to hand back, hence null. The shadow's cur says whether a
// target will be in force: it needs a configured width and a key that has, or can get, an entry.
uint16_t* rtb_wide_set_target(int key)
{
    if (!rth_record_mode()) return D.wide_set_target(key);
    rec(RK_WIDE_TARGET, key);
    if (g_glr.raster_ok) g_rtm.cur = g_rtm.wide_w >= 1 && shadow_add_key(key) ? 1 : 0;
    return nullptr;
}

void rtb_wide_disable_target()
{
    if (!rth_record_mode()) {
        D.wide_disable_target();
        return;
    }
    rec(RK_WIDE_TARGET_OFF, 0);
    g_rtm.cur = 0;
}

void rtb_wide_clear(int key, int y, int h, uint16_t c)
{
    if (!rth_record_mode()) {
        D.wide_clear(key, y, h, c);
        return;
    }
    rec(RK_WIDE_CLEAR, key, y, h, c);
    // A clear can bring a surface into being without making it the target, so the key is entered
    // but cur is left alone.
    if (g_glr.raster_ok && g_glw.ablate != 1 && g_rtm.wide_w > 0) shadow_add_key(key);
}

void rtb_wide_clear_margins(int key, int y, int h, uint16_t c, int sides)
{
    if (!rth_record_mode()) {
        D.wide_clear_margins(key, y, h, c, sides);
        return;
    }
    rec(RK_WIDE_CLEAR_MARGINS, key, y, h, c, sides);
    // Margins exist only with a positive offset; without one no surface is assumed for the key.
    if (g_glr.raster_ok && g_glw.ablate != 1 && g_rtm.wide_off > 0 && g_rtm.wide_w > 0) shadow_add_key(key);
}

int rtb_render_wide_display(uint32_t* out, int stride, int key, int y, int h)
{
    if (!rth_take("render_wide_display")) return 0;
    return D.render_wide_display(out, stride, key, y, h);
}

int rtb_wide_dump_full(uint32_t* out, size_t cap, int* w, int* h, int key)
{
    if (!rth_take("wide_dump_full")) return 0;
    return D.wide_dump_full(out, cap, w, h, key);
}

// The texture layer is told on the thread that owns the VRAM copy it reads.
void hd_note_direct(int kind, int a, int b, int c, int d, int e, int f)
{
    const GrTextureHooks* t = g_gr_textures;
    switch (kind) {
    case GR_HD_NOTE_UPLOAD_DONE: t->track_upload(a, b, c, d); break;
    case GR_HD_NOTE_UPLOAD_BEGIN: t->begin_upload(a, b, c, d); break;
    // The argument order differs from the other notes: a copy's e and f are passed first, then a
    // to d. A recorder has to fill all six for this kind.
    case GR_HD_NOTE_COPY_BEGIN: t->begin_copy(e, f, a, b, c, d); break;
    case GR_HD_NOTE_COPY_END: t->end_copy(); break;
    default: t->invalidate(a, b, c, d); break;
    }
}

void rtb_hd_note(int kind, int a, int b, int c, int d, int e, int f)
{
    if (rth_record_mode()) rec(RK_HD_NOTE, kind, a, b, c, d, e, f);
    else hd_note_direct(kind, a, b, c, d, e, f);
}

void rtb_wide_feedback(int sk, int sx, int sy, int dx, int dy, int w, int h, int r, int g, int b, int raw, int blend)
{
    if (rth_record_mode()) rec(RK_WIDE_FEEDBACK, sk, sx, sy, dx, dy, w, h, r, g, b, raw, blend);
    else D.wide_feedback_rect(sk, sx, sy, dx, dy, w, h, r, g, b, raw, blend);
}

void rtb_palette_get(GrPaletteCache* out)
{
    if (rth_take("palette_cache")) D.palette_cache_get(out);
    else memset(out, 0, sizeof *out);
}

void rtb_palette_set(const GrPaletteCache* in)
{
    if (rth_record_mode()) {
        // The cache travels as raw bytes and is read back with memcpy in the executor, so
        // GrPaletteCache must stay trivially copyable.
        if (void* p = rt_cmd_begin(RK_PALETTE_SET, 0, sizeof *in)) {
            memcpy(p, in, sizeof *in);
            rt_cmd_commit();
        }
        return;
    }
    D.palette_cache_set(in);
}

// While recording, the question is answered from the shadow of the current
// wide target; the draw is recorded whole (a ring that cannot take it hands
// the context over and the triangle is drawn here).
int rtb_projective_supported(void)
{
    if (rth_record_mode()) {
        const GlRenderer& r = g_glr;
        if (!r.raster_ok || !g_rtm.cur) return 0;
        return r.cpu_auth_dual || r.depth24_skip_up ? 0 : 1;
    }
    // Reached when recording is off for this call. If rth_record_mode tried to take the context
    // for a 24-bit display and failed, this tries once more before the direct back end is asked.
    if (!rth_take("projected")) return 0;
    return D.projective_supported();
}

void rtb_draw_projected_triangle(const double* v, int tpage, int clut_x, int clut_y, int raw, int semi,
                                 int perspective)
{
    if (!v) return;
    const char* why = "projected";
    if (rth_record_mode()) {
        // Three vertices of eight doubles are 192 bytes; six words follow, 216 bytes in all. The
        // doubles are copied as they are, since words would cut their precision.
        constexpr uint32_t kVerts = 3 * 8 * sizeof(double);
        if (uint8_t* p = (uint8_t*)rt_cmd_begin(RK_PROJECTED_TRI, prim_flags(), kVerts + 6 * 4)) {
            const int32_t a[6] = {tpage, clut_x, clut_y, raw, semi, perspective};
            memcpy(p, v, kVerts);
            memcpy(p + kVerts, a, sizeof a);
            rt_cmd_commit();
            return;
        }
        // Only the reason text changes, so that a take caused by a refused reservation can be told
        // from an ordinary one.
        why = "projected_oversize";
    }
    if (rth_take(why)) D.draw_projected_triangle(v, tpage, clut_x, clut_y, raw, semi, perspective);
}

// The replacement-image cache is the render thread's: both take the context.
void rtb_hd_cache_clear(void)
{
    if (rth_take("hd_cache")) D.hd_cache_clear();
}

int rtb_hd_cache_lookup(uint64_t entry, uint64_t generation, int* width, int* height)
{
    if (!rth_take("hd_cache")) return 0;
    return D.hd_cache_lookup(entry, generation, width, height);
}

} // namespace

void gl_rt_hd_note_direct(int kind, int a, int b, int c, int d, int e, int f) { hd_note_direct(kind, a, b, c, d, e, f); }

// Returns 1 at once when the caller may already use GL: mode off, on the render thread, or context
// held. Otherwise the result is that of the sync step, and on 0 the caller must not touch
// GL_BACKEND.
int rth_take(const char* reason)
{
    if (!rt_owns()) return 1;
    return gl_renderer_render_thread_sync(reason);
}

// More than a query: it may take the context or write a record of its own. Call it before
// reserving, never between begin and commit, and once per operation, so that an environment record
// lands ahead of the operation that depends on it.
int rth_record_mode(void)
{
    if (!g_rtm.on || rt_on_render_thread() || rt_held()) return 0;
    // A 24-bit display is not recorded. The context is taken, and 0 sends the caller down its
    // direct path.
    if (gpu_display_is_depth24()) {
        rth_take("depth24");
        return 0;
    }
    if (g_rtm.wide_w <= 0) return 1;
    const int flat = gpu_ws_nw_flat_backdrop_enabled() ? 1 : 0;
    const int vp = gpu_ws_netplay_local_viewport_width();
    const int full = gpu_ws_background_requires_full_composite() ? 1 : 0;
    // These three values are read live on this thread but needed when the records run, so they are
    // queued only when one differs from the last set sent. A hundred draws under an unchanged
    // environment add no such record; a change of vp alone adds one, carrying all three.
    if (flat == g_rtm.env_flat_bd && vp == g_rtm.env_vp_w && full == g_rtm.env_bg_full) return 1;
    g_rtm.env_flat_bd = flat, g_rtm.env_vp_w = vp, g_rtm.env_bg_full = full;
    rec(RK_WIDE_ENV, flat, vp, full);
    return 1;
}

// The initialisers are positional and must follow RenderBackend's member order. Several neighbours
// share a signature, such as rtb_set_semi and rtb_set_mask, so a swap would compile without
// complaint. gl_renderer_fg_source is entered directly, with no recording wrapper.
extern "C" const RenderBackend GL_RT_BACKEND = {
    "opengl",
    rtb_init,
    rtb_set_scale,
    rtb_scale,
    rtb_set_texture_filter,
    rtb_texture_filter,
    rtb_set_semi,
    rtb_set_mask,
    rtb_set_tw,
    rtb_set_mod,
    rtb_set_precise,
    rtb_set_persp,
    rtb_set_dither,
    rtb_fill,
    rtb_copy,
    rtb_flat_tri,
    rtb_gouraud_tri,
    rtb_tex_tri,
    rtb_shaded_tex_tri,
    rtb_flat_rect,
    rtb_tex_rect,
    rtb_tex_rect_scaled,
    rtb_line,
    rtb_shaded_line,
    rtb_render_display,
    rtb_render_display_hires,
    rtb_vram_write,
    rtb_vram_read,
    rtb_transfer_in,
    rtb_transfer_out,
    rtb_set_draw_area,
    rtb_get_draw_area,
    rtb_set_draw_offset,
    rtb_wide_configure,
    rtb_wide_set_view,
    rtb_wide_set_target,
    rtb_wide_disable_target,
    rtb_wide_clear,
    rtb_wide_clear_margins,
    rtb_render_wide_display,
    rtb_wide_dump_full,
    rtb_set_depth,
    rtb_hd_note,
    nullptr, /* vram_upload_open: the upload bracket needs no render-thread side here */
    rtb_wide_feedback,
    rtb_palette_get,
    rtb_palette_set,
    rtb_draw_projected_triangle,
    rtb_projective_supported,
    rtb_hd_cache_clear,
    rtb_hd_cache_lookup,
    gl_renderer_fg_source,
};
