// Render back-end dispatch: the active table, the back-end choice with its
// software fall-back, and the texture-replacement bookkeeping around every
// change to VRAM. Emulation thread only.
#include "gpu/gpu_render.h"

#include "devices/gte/gte_precision.h"

#include <stdio.h>
#include <string.h>

#include "gpu/gr_neighbours.h"
#include "gpu/sw_renderer.h"

namespace {

const RenderBackend* g_b = &SW_BACKEND;
int g_effective = GR_BACKEND_SOFTWARE;

// Drawing state the texture-replacement layer needs alongside the draws.
uint32_t g_hd_texture_window;
int g_hd_semi;
int g_hd_perspective;

// Whether the back end may hold a sub-pixel or a perspective hint. The
// software back end spends both with every triangle, so a clear before its
// next one has nothing to clear and is not forwarded. The other back ends
// are told every clear: both stay set while one of them is active, and
// are set when one is chosen and at init. One bit each, so that a clear
// tests both at once.
enum { kLivePrecise = 1, kLivePerspective = 2, kLiveBoth = 3 };
uint8_t g_live_hints = kLiveBoth;

// The software packet entries' one test (sw_packet_short): the software
// back end, no texture pack and no live hint. Made anew wherever one of
// the three changes.
bool g_packet_short;
void refresh_packet_short() {
    g_packet_short = g_b == &SW_BACKEND && g_gr_textures == &gr_no_textures && !g_live_hints;
}

// Sets or clears one hint's bit.
void note_live(uint8_t bit, bool live) {
    const uint8_t hints = (uint8_t)((g_live_hints & ~bit) | (live ? bit : 0));
    if (hints == g_live_hints) return;
    g_live_hints = hints;
    refresh_packet_short();
}

// Only the software back end's hints are followed here.
bool hints_followed() { return g_effective == GR_BACKEND_SOFTWARE; }

// A triangle was drawn.
void hints_spent() {
    g_hd_perspective = 0;
    if (hints_followed() && g_live_hints) {
        g_live_hints = 0;
        refresh_packet_short();
    }
}

int min3(int a, int b, int c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
int max3(int a, int b, int c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

// Kind k of texture-replacement event: recorded by the back end when it
// replays such events on its own thread, else told to the layer directly.
void hd_note(int kind, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0, int a4 = 0, int a5 = 0) {
    if (g_b->hd_texture_note) {
        g_b->hd_texture_note(kind, a0, a1, a2, a3, a4, a5);
        return;
    }
    switch (kind) {
    case GR_HD_NOTE_INVALIDATE: g_gr_textures->invalidate(a0, a1, a2, a3); break;
    case GR_HD_NOTE_UPLOAD_DONE: g_gr_textures->track_upload(a0, a1, a2, a3); break;
    case GR_HD_NOTE_UPLOAD_BEGIN: g_gr_textures->begin_upload(a0, a1, a2, a3); break;
    case GR_HD_NOTE_COPY_BEGIN: g_gr_textures->begin_copy(a4, a5, a0, a1, a2, a3); break;
    case GR_HD_NOTE_COPY_END: g_gr_textures->end_copy(); break;
    default: break;
    }
}

// Invalidates the drawn box (inclusive) clipped to the draw area. Draw
// coordinates reach the forwarders with the drawing offset already added
// (the back ends draw them as they are), so the box is not shifted again.
void hd_invalidate_active_box(int x1, int y1, int x2, int y2) {
    int l = 0, t = 0, r = 0, b = 0;
    g_b->get_draw_area(&l, &t, &r, &b);
    if (x1 < l) x1 = l;
    if (y1 < t) y1 = t;
    if (x2 > r) x2 = r;
    if (y2 > b) y2 = b;
    if (x1 > x2 || y1 > y2) return;
    hd_note(GR_HD_NOTE_INVALIDATE, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}

void hd_invalidate_box(int x1, int y1, int x2, int y2) {
    if (g_gr_textures->active()) hd_invalidate_active_box(x1, y1, x2, y2);
}

// Only while a pack is active; callers test that first, so that the common
// draw carries no box work.
void hd_invalidate_triangle(const GrTriangle* t) {
    const int *x = t->x, *y = t->y;
    hd_invalidate_active_box(min3(x[0], x[1], x[2]), min3(y[0], y[1], y[2]), max3(x[0], x[1], x[2]),
                             max3(y[0], y[1], y[2]));
}

void hd_invalidate_rect(int x, int y, int w, int h) {
    if (w < 1 || h < 1) return;
    hd_invalidate_box(x, y, x + w - 1, y + h - 1);
}

// A Vulkan back end keeps VRAM on the GPU; one read brings the CPU copy up
// to date before the texture layer looks at it.
void vk_sync_cpu_copy() {
    if (g_effective == GR_BACKEND_VULKAN) g_b->vram_read(0, 0);
}

// `pack`: the texture layer is active.
bool observing_draws(bool pack) {
    return pack && g_effective != GR_BACKEND_OPENGL && g_gr_textures->dump_enabled();
}

bool observing_draws() { return observing_draws(g_gr_textures->active() != 0); }

// Whether a pack is active, for the triangle draws: the neutral row never
// has one, and is not asked.
inline bool pack_active() { return g_gr_textures != &gr_no_textures && g_gr_textures->active() != 0; }

// One axis of a rectangle's texel box from a to b: the far end is exclusive.
void rect_axis(int a, int b, int32_t* lo_out, int32_t* hi_out) {
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    if (b > a && lo < hi) --hi;
    if (b < a && lo < hi) ++lo;
    *lo_out = lo;
    *hi_out = hi;
}

// Reports an axis by its low 8 bits only inside one 256-texel span.
void fold_axis(int32_t* lo, int32_t* hi) {
    if ((*lo >> 8) == (*hi >> 8)) {
        *lo &= 0xFF;
        *hi &= 0xFF;
    } else {
        *lo = 0;
        *hi = 255;
    }
}

// A texel coordinate that changes along one screen axis only stops short of
// the far vertex's value: the last pixel centre lies before it.
void narrow_axis(int64_t gx, int64_t gy, int64_t area, int32_t* lo, int32_t* hi) {
    int64_t g;
    if (gx == 0)
        g = gy;
    else if (gy == 0)
        g = gx;
    else
        return;
    if (area < 0) g = -g;
    if (*lo < *hi) {
        if (g > 0) --*hi;
        if (g < 0) ++*lo;
    }
}

void observe_rect(int texpage, int clut_x, int clut_y, int u0, int v0, int u1, int v1) {
    vk_sync_cpu_copy();
    GpuHdTexelBounds b;
    rect_axis(u0, u1, &b.u_min, &b.u_max);
    rect_axis(v0, v1, &b.v_min, &b.v_max);
    fold_axis(&b.u_min, &b.u_max);
    fold_axis(&b.v_min, &b.v_max);
    g_gr_textures->observe_draw(texpage, clut_x, clut_y, &b, g_hd_texture_window, g_hd_semi);
}

void observe_triangle(const GrTriangle* t) {
    const int x0 = t->x[0], y0 = t->y[0], u0 = t->u[0], v0 = t->v[0];
    const int x1 = t->x[1], y1 = t->y[1], u1 = t->u[1], v1 = t->v[1];
    const int x2 = t->x[2], y2 = t->y[2], u2 = t->u[2], v2 = t->v[2];
    vk_sync_cpu_copy();
    GpuHdTexelBounds b;
    b.u_min = min3(u0, u1, u2);
    b.u_max = max3(u0, u1, u2);
    b.v_min = min3(v0, v1, v2);
    b.v_max = max3(v0, v1, v2);
    if (!g_hd_perspective) {
        const int64_t area = (int64_t)(x1 - x0) * (y2 - y0) - (int64_t)(x2 - x0) * (y1 - y0);
        if (area != 0) {
            const int64_t ux = (int64_t)u0 * (y1 - y2) + (int64_t)u1 * (y2 - y0) + (int64_t)u2 * (y0 - y1);
            const int64_t uy = (int64_t)u0 * (x2 - x1) + (int64_t)u1 * (x0 - x2) + (int64_t)u2 * (x1 - x0);
            const int64_t vx = (int64_t)v0 * (y1 - y2) + (int64_t)v1 * (y2 - y0) + (int64_t)v2 * (y0 - y1);
            const int64_t vy = (int64_t)v0 * (x2 - x1) + (int64_t)v1 * (x0 - x2) + (int64_t)v2 * (x1 - x0);
            narrow_axis(ux, uy, area, &b.u_min, &b.u_max);
            narrow_axis(vx, vy, area, &b.v_min, &b.v_max);
        }
    }
    fold_axis(&b.u_min, &b.u_max);
    fold_axis(&b.v_min, &b.v_max);
    g_gr_textures->observe_draw(t->texpage, t->clut_x, t->clut_y, &b, g_hd_texture_window, g_hd_semi);
}

// Every triangle kind's forwarder: the texture layer's observation (textured
// kinds), the back end's slot, the invalidation and the spent hints. The
// slot is read from the table when it is called, and the untextured kinds
// ask whether a pack is active only after their draw, so that nothing is
// held across a call.
using TriangleSlot = void (*RenderBackend::*)(const GrTriangle*);

// Frame generation learns where a triangle's vertices came from in 3D:
// each drawn position less the drawing offset is the coprocessor's screen
// point, whose latest source the coprocessor keeps.
int g_off_x, g_off_y;
__attribute__((noinline)) void hand_over_sources(const GrTriangle* t) {
    if (!gte_fg_source_enabled()) return;
    uint32_t ids[3];
    int32_t xyz[9], h[3];
    float sx[3], sy[3];
    for (int v = 0; v < 3; v++) {
        const int32_t px = t->x[v] - g_off_x, py = t->y[v] - g_off_y;
        GteFgSource src[2];
        if (px < -1024 || px > 1023 || py < -1024 || py > 1023) return;
        const uint32_t sxy = (uint32_t)(uint16_t)(int16_t)px | (uint32_t)(uint16_t)(int16_t)py << 16;
        const int n = gte_fg_source_lookup(sxy, src);
        // none, or two different points at one screen position: no source
        if (n < 1 || !src[0].hash || (n > 1 && src[1].hash != src[0].hash)) return;
        ids[v] = src[0].hash;
        xyz[3 * v] = src[0].view_x, xyz[3 * v + 1] = src[0].view_y, xyz[3 * v + 2] = src[0].view_z;
        h[v] = (int32_t)src[0].h;
        sx[v] = (float)t->x[v], sy[v] = (float)t->y[v];
    }
    g_b->fg_source(ids, xyz, h, sx, sy);
}

inline void forward_triangle(const GrTriangle* t, TriangleSlot slot, bool textured) {
    if (g_b->fg_source) hand_over_sources(t);
    if (textured) {
        const bool pack = pack_active();
        if (observing_draws(pack)) observe_triangle(t);
        (g_b->*slot)(t);
        if (pack) hd_invalidate_triangle(t);
    } else {
        (g_b->*slot)(t);
        if (pack_active()) hd_invalidate_triangle(t);
    }
    hints_spent();
}

// The texture layer's copy first: it is not the back end's to read, and
// the flag then need not be held across the call.
inline void set_blend(int enabled, int mode) {
    g_hd_semi = enabled;
    g_b->set_semi_transparency(enabled, mode);
}

__attribute__((noinline)) void clear_live_hints() {
    gr_set_perspective_triangle(0, 0.f, 0.f, 0.f);
    gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
}

inline void clear_hints() {
    g_hd_perspective = 0;
    if (g_live_hints) clear_live_hints();
}

// The software back end's packet entry of a kind: its blend and its draw.
template <class Record>
using SwPacketDraw = void (*)(const Record* t, int semi, int mode);

// A packet's triangle: its blend, the hints' clear, then the draw, the
// calls the separate setters and the draw would make.
template <TriangleSlot kSlot, bool kTextured>
__attribute__((noinline)) void packet_triangle_any(const GrTriangle* t, int semi, int mode) {
    set_blend(semi, mode);
    clear_hints();
    forward_triangle(t, kSlot, kTextured);
}

// The same. On the software back end with no pack and no live hint there is
// nothing to clear, observe or invalidate, and the draw reads none of this
// file's state: the hints are spent before it, and the back end's packet
// entry takes the blend with the draw, as the last call.
inline bool sw_packet_short() { return g_packet_short; }

// The flat-lit textured kind's factors, then the same. Out of line, so
// that the software entry holds nothing across its call.
__attribute__((noinline)) void packet_textured_any(const GrTriangle* t, uint32_t colour, int raw, int semi, int mode) {
    g_b->set_color_modulation((int)(colour & 0xFF), (int)((colour >> 8) & 0xFF), (int)((colour >> 16) & 0xFF), raw);
    packet_triangle_any<&RenderBackend::draw_textured_triangle, true>(t, semi, mode);
}

// The record itself; a packet's without its x range, which only the
// software entry reads.
inline const GrTriangle* record_of(const GrTriangle* t) { return t; }
inline const GrTriangle* record_of(const GrPacketTriangle* p) { return &p->t; }

template <TriangleSlot kSlot, bool kTextured, class Record>
__attribute__((always_inline)) inline void packet_triangle(const Record* t, int semi, int mode,
                                                           SwPacketDraw<Record> sw) {
    if (sw_packet_short()) {
        g_hd_semi = semi;
        g_hd_perspective = 0;
        return sw(t, semi, mode);
    }
    packet_triangle_any<kSlot, kTextured>(record_of(t), semi, mode);
}

}  // namespace

extern "C" {

void gr_set_backend(int kind) {
    if (kind == GR_BACKEND_OPENGL || kind == GR_BACKEND_VULKAN) {
        const bool gl = kind == GR_BACKEND_OPENGL;
        const RenderBackend* t = gl ? gl_backend_get() : vk_backend_get();
        const char* what = gl ? "opengl" : "vulkan";
        if (t) {
            g_b = t;
            g_effective = kind;
            g_live_hints = kLiveBoth;
            refresh_packet_short();
            printf("kelvanite: renderer = %s (%s)\n", what, t->name);
            return;
        }
        printf("kelvanite: renderer = %s requested but unavailable \xE2\x80\x94 falling back to software\n",
               what);
    }
    g_b = &SW_BACKEND;
    g_effective = GR_BACKEND_SOFTWARE;
    refresh_packet_short();
}

int gr_backend(void) { return g_effective; }

void gr_texture_hooks_changed(void) { refresh_packet_short(); }

void gr_refresh_backend(void) {
    if (g_effective != GR_BACKEND_OPENGL) return;
    if (const RenderBackend* t = gl_backend_get()) g_b = t;
    refresh_packet_short();
}

void gr_init(uint16_t* vram) {
    g_gr_textures->set_vram(vram);
    g_b->init(vram);
    g_hd_texture_window = 0;
    g_hd_semi = 0;
    g_hd_perspective = 0;
    g_live_hints = kLiveBoth;
    refresh_packet_short();
}

int gr_set_scale(int scale) { return g_b->set_scale(scale); }
int gr_scale(void) { return g_b->scale(); }
int gr_set_texture_filter(int mode) { return g_b->set_texture_filter(mode, 0); }
int gr_texture_filter(void) { return g_b->texture_filter(); }

void gr_set_semi_transparency(int enabled, int mode) { set_blend(enabled, mode); }

void gr_set_mask_bits(int set_mask, int check_mask) { g_b->set_mask_bits(set_mask, check_mask); }

void gr_set_texture_window(uint32_t word) {
    g_b->set_texture_window(word);
    g_hd_texture_window = word;
}

void gr_set_color_modulation(int r, int g, int b, int raw) { g_b->set_color_modulation(r, g, b, raw); }

int gr_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2) {
    if (!g_b->set_precise_triangle) return 0;
    if (valid || (g_live_hints & kLivePrecise)) g_b->set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
    note_live(kLivePrecise, valid != 0 || !hints_followed());
    return 1;
}

int gr_set_perspective_triangle(int valid, float w0, float w1, float w2) {
    g_hd_perspective = (valid && w0 > 0.0f && w1 > 0.0f && w2 > 0.0f) ? 1 : 0;
    if (!g_b->set_perspective_triangle) return 0;
    if (valid || (g_live_hints & kLivePerspective)) g_b->set_perspective_triangle(valid, w0, w1, w2);
    note_live(kLivePerspective, valid != 0 || !hints_followed());
    return 1;
}

void gr_clear_triangle_hints(void) { clear_hints(); }

int gr_set_dither(int on) {
    if (!g_b->set_dither) return 0;
    g_b->set_dither(on);
    return 1;
}

int gr_set_depth_triangle(int valid, float z0, float z1, float z2) {
    if (!g_b->set_depth_triangle) return 0;
    g_b->set_depth_triangle(valid, z0, z1, z2);
    return 1;
}

int gr_vram_upload_set_open(int open) {
    if (!g_b->vram_upload_open) return 0;
    g_b->vram_upload_open(open ? 1 : 0);
    return 1;
}

void gr_fill_rect(int x, int y, int w, int h, uint16_t colour) {
    g_b->fill_rect(x, y, w, h, colour);
    if (g_gr_textures->active()) hd_note(GR_HD_NOTE_INVALIDATE, x, y, w, h);
}

void gr_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (!g_gr_textures->active()) {
        g_b->copy_rect(sx, sy, dx, dy, w, h);
        return;
    }
    if (g_b->hd_texture_note) {
        hd_note(GR_HD_NOTE_COPY_BEGIN, dx, dy, w, h, sx, sy);
        g_b->copy_rect(sx, sy, dx, dy, w, h);
        hd_note(GR_HD_NOTE_COPY_END);
        return;
    }
    vk_sync_cpu_copy();
    g_gr_textures->begin_copy(sx, sy, dx, dy, w, h);
    g_b->copy_rect(sx, sy, dx, dy, w, h);
    vk_sync_cpu_copy();
    g_gr_textures->end_copy();
}

void gr_flat_triangle(const GrTriangle* t) { forward_triangle(t, &RenderBackend::draw_flat_triangle, false); }

void gr_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    const GrTriangle t = gr_flat_record(x0, y0, x1, y1, x2, y2, colour);
    gr_flat_triangle(&t);
}

void gr_gouraud_triangle(const GrTriangle* t) { forward_triangle(t, &RenderBackend::draw_gouraud_triangle, false); }

void gr_draw_gouraud_triangle(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1, int x2,
                              int y2, uint32_t c2) {
    const GrTriangle t = gr_gouraud_record(x0, y0, c0, x1, y1, c1, x2, y2, c2);
    gr_gouraud_triangle(&t);
}

void gr_textured_triangle(const GrTriangle* t) { forward_triangle(t, &RenderBackend::draw_textured_triangle, true); }

void gr_shaded_textured_triangle(const GrTriangle* t) {
    forward_triangle(t, &RenderBackend::draw_shaded_textured_triangle, true);
}

void gr_packet_flat_triangle(const GrTriangle* t, int semi, int mode) {
    packet_triangle<&RenderBackend::draw_flat_triangle, false>(t, semi, mode, sw_packet_flat_triangle);
}

void gr_packet_gouraud_triangle(const GrTriangle* t, int semi, int mode) {
    packet_triangle<&RenderBackend::draw_gouraud_triangle, false>(t, semi, mode, sw_packet_gouraud_triangle);
}

void gr_packet_textured_triangle(const GrPacketTriangle* p, uint32_t colour, int raw, int semi, int mode) {
    // The software entry takes the factors with the blend and the draw.
    if (sw_packet_short()) {
        g_hd_semi = semi;
        g_hd_perspective = 0;
        return sw_packet_textured_triangle(p, colour, raw, semi, mode);
    }
    packet_textured_any(&p->t, colour, raw, semi, mode);
}

void gr_packet_shaded_textured_triangle(const GrPacketTriangle* t, int semi, int mode) {
    packet_triangle<&RenderBackend::draw_shaded_textured_triangle, true>(t, semi, mode, sw_packet_shaded_textured_triangle);
}

void gr_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                               int texpage) {
    const GrTriangle t =
        gr_textured_record(x0, y0, u0, v0, 0, x1, y1, u1, v1, 0, x2, y2, u2, v2, 0, clut_x, clut_y, texpage, 0);
    gr_textured_triangle(&t);
}

void gr_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw) {
    const GrTriangle t =
        gr_textured_record(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y, texpage, raw);
    gr_shaded_textured_triangle(&t);
}

void gr_draw_flat_rect(int x, int y, int w, int h, uint16_t colour) {
    g_b->draw_flat_rect(x, y, w, h, colour);
    hd_invalidate_rect(x, y, w, h);
}

void gr_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage) {
    if (observing_draws()) observe_rect(texpage, clut_x, clut_y, u, v, u + w, v + h);
    g_b->draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage);
    hd_invalidate_rect(x, y, w, h);
}

void gr_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage) {
    if (observing_draws()) observe_rect(texpage, clut_x, clut_y, u0, v0, u1, v1);
    g_b->draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
    hd_invalidate_rect(x, y, w, h);
}

void gr_draw_line(int x0, int y0, int x1, int y1, uint16_t colour) {
    g_b->draw_line(x0, y0, x1, y1, colour);
    hd_invalidate_box(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0);
}

void gr_draw_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1) {
    g_b->draw_shaded_line(x0, y0, c0, x1, y1, c1);
    hd_invalidate_box(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0);
}

int gr_render_display(uint32_t* out, int stride_bytes, int x, int y, int w, int h) {
    return g_b->render_display(out, stride_bytes, x, y, w, h);
}

int gr_render_display_hires(uint32_t* out, int stride_bytes, int x, int y, int w, int h) {
    return g_b->render_display_hires(out, stride_bytes, x, y, w, h);
}

void gr_vram_write(int x, int y, uint16_t pixel) {
    g_b->vram_write(x, y, pixel);
    if (g_gr_textures->active()) hd_note(GR_HD_NOTE_INVALIDATE, x, y, 1, 1);
}

uint16_t gr_vram_read(int x, int y) { return g_b->vram_read(x, y); }

void gr_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src) {
    g_b->vram_transfer_in(x, y, w, h, src);
    if (g_gr_textures->active()) hd_note(GR_HD_NOTE_UPLOAD_DONE, x, y, w, h);
}

void gr_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    g_b->vram_transfer_out(x, y, w, h, dst);
}

static void (*s_upload_guard)(int x, int y, int w, int h);

void gr_set_upload_guard(void (*guard)(int x, int y, int w, int h)) { s_upload_guard = guard; }

void gr_vram_upload_begin(int x, int y, int w, int h) {
    if (s_upload_guard) s_upload_guard(x, y, w, h);
    if (g_b->vram_upload_open) g_b->vram_upload_open(1);
    if (g_gr_textures->active()) hd_note(GR_HD_NOTE_UPLOAD_BEGIN, x, y, w, h);
}

void gr_vram_upload_commit(int x, int y, int w, int h, const uint16_t* pixels) {
    g_b->vram_transfer_in(x, y, w, h, pixels);
    if (g_gr_textures->active()) hd_note(GR_HD_NOTE_UPLOAD_DONE, x, y, w, h);
    if (g_b->vram_upload_open) g_b->vram_upload_open(0);
}

int gr_palette_cache_get(GrPaletteCache* out) {
    if (!g_b->palette_cache_get) {
        memset(out, 0, sizeof *out);
        return 0;
    }
    g_b->palette_cache_get(out);
    return 1;
}

int gr_palette_cache_set(const GrPaletteCache* in) {
    if (!g_b->palette_cache_set) return 0;
    g_b->palette_cache_set(in);
    return 1;
}

void gr_palette_cache_clear(void) {
    static const GrPaletteCache kEmpty = {};
    gr_palette_cache_set(&kEmpty);
}

void gr_set_draw_area(int left, int top, int right, int bottom) {
    g_b->set_draw_area(left, top, right, bottom);
}

void gr_get_draw_area(int* left, int* top, int* right, int* bottom) {
    g_b->get_draw_area(left, top, right, bottom);
}

void gr_set_draw_offset(int x, int y) {
    g_off_x = x, g_off_y = y;
    g_b->set_draw_offset(x, y);
}

int gr_wide_supported(void) { return g_b->render_wide_display ? 1 : 0; }

int gr_wide_configure(int width, int margin) {
    if (!g_b->wide_configure) return 0;
    g_b->wide_configure(width, margin);
    return 1;
}

int gr_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
    if (!g_b->wide_set_view) return 0;
    g_b->wide_set_view(enabled, shift, pad_left, pad_right);
    return 1;
}

uint16_t* gr_wide_set_target(int key) {
    if (!g_b->wide_set_target) return nullptr;
    return g_b->wide_set_target(key);
}

int gr_wide_disable_target(void) {
    if (!g_b->wide_disable_target) return 0;
    g_b->wide_disable_target();
    return 1;
}

int gr_wide_clear(int key, int y, int h, uint16_t colour) {
    if (!g_b->wide_clear) return 0;
    g_b->wide_clear(key, y, h, colour);
    return 1;
}

int gr_wide_clear_margins(int key, int y, int h, uint16_t colour, int flags) {
    if (!g_b->wide_clear_margins) return 0;
    g_b->wide_clear_margins(key, y, h, colour, flags);
    return 1;
}

int gr_wide_feedback_rect(int src_key, int src_x, int src_y, int dst_x, int dst_y, int w, int h,
                          int r, int g, int b, int raw, int semi_mode) {
    if (!g_b->wide_feedback_rect) return 0;
    g_b->wide_feedback_rect(src_key, src_x, src_y, dst_x, dst_y, w, h, r, g, b, raw, semi_mode);
    return 1;
}

int gr_render_wide_display(uint32_t* out, int stride_bytes, int key, int y, int h) {
    if (!g_b->render_wide_display) return 0;
    return g_b->render_wide_display(out, stride_bytes, key, y, h);
}

int gr_wide_dump_full(uint32_t* out, size_t capacity, int* width, int* height, int key) {
    if (!g_b->wide_dump_full) return 0;
    return g_b->wide_dump_full(out, capacity, width, height, key);
}

}  // extern "C"
