// GP0 command execution: drawing settings, fill, VRAM copy, the transfer
// headers, triangles, lines, rectangles and sprites, each turned into gr_
// forwarder calls in a fixed order. Quads are in gpu_quads.cpp.
#include <algorithm>

#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_mod_packets.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_tri_words.h"
#include "gpu/gpu_whole_run.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/gpu_ws_steps.h"

namespace gpu {

TexPage texpage;
int32_t dither_enabled, draw_to_display, texture_disable;
int32_t texrect_flip_x, texrect_flip_y;
uint32_t texture_window_value;
int32_t set_mask_bit, check_mask_bit;
int32_t draw_area_left, draw_area_top, draw_area_right, draw_area_bottom;
int32_t draw_offset_x, draw_offset_y;
int32_t g_doff_cnt_this, g_doff_min_this = 0x7FFFFFFF, g_doff_max_this = (int32_t)0x80000001u;
int32_t g_doff_cnt_last, g_doff_min_last, g_doff_max_last;
uint64_t g_pollhack_vblank_count;

namespace {

void exec_settings(uint32_t cmd, uint32_t w) {
    switch (cmd) {
    case 0xE1:
        texpage_x = w & 0xF;
        texpage_y = (w >> 4) & 1;
        semi_transparency = (w >> 5) & 3;
        texpage_colors = (w >> 7) & 3;
        dither_enabled = (w >> 9) & 1;
        gr_set_dither(dither_enabled);
        draw_to_display = (w >> 10) & 1;
        texture_disable = (w >> 11) & 1;
        texrect_flip_x = (w >> 12) & 1;
        texrect_flip_y = (w >> 13) & 1;
        break;
    case 0xE2:
        texture_window_value = w & 0xFFFFF;
        gr_set_texture_window(texture_window_value);
        break;
    case 0xE3:
    case 0xE4:
        if (cmd == 0xE3) {
            draw_area_left = w & 0x3FF;
            draw_area_top = (w >> 10) & 0x3FF;
        } else {
            draw_area_right = w & 0x3FF;
            draw_area_bottom = (w >> 10) & 0x3FF;
        }
        split_trace_note_draw_area();
        gr_set_draw_area(draw_area_left, draw_area_top, draw_area_right, draw_area_bottom);
        g_gpu_ws->nw_sync_target();
        if (cmd == 0xE3) g_psx_diag->gpu_timeline_note(3, (uint32_t)draw_area_left, (uint32_t)draw_area_top);
        break;
    case 0xE5:
        draw_offset_x = sext11(w);
        draw_offset_y = sext11(w >> 11);
        if (draw_offset_y < g_doff_min_this) g_doff_min_this = draw_offset_y;
        if (draw_offset_y > g_doff_max_this) g_doff_max_this = draw_offset_y;
        ++g_doff_cnt_this;
        gr_set_draw_offset(draw_offset_x, draw_offset_y);
        break;
    case 0xE6:
        set_mask_bit = w & 1;
        check_mask_bit = (w >> 1) & 1;
        gr_set_mask_bits(set_mask_bit, check_mask_bit);
        break;
    default:
        break;
    }
}

void exec_fill() {
    const uint32_t w1 = fifo.gp0_cmd_buf[1], w2 = fifo.gp0_cmd_buf[2];
    const int x = (int)(w1 & 0x3F0), y = (int)((w1 >> 16) & 0x1FF);
    const int w = (int)(((w2 & 0x3FF) + 15) & ~15u), h = (int)((w2 >> 16) & 0x1FF);
    gr_fill_rect(x, y, w, h, rgb24_to_15(fifo.gp0_cmd_buf[0]));
    ws_after_fill(x, y, h, rgb24_to_15(fifo.gp0_cmd_buf[0]));
    g_psx_diag->gpu_timeline_note(9, w1 & 0x01FF03F0u, (uint32_t)w | (w2 & 0x01FF0000u));
}

void exec_copy() {
    const uint32_t s = fifo.gp0_cmd_buf[1], d = fifo.gp0_cmd_buf[2], z = fifo.gp0_cmd_buf[3];
    const int w = (int)((((z & 0x3FF) - 1) & 0x3FF) + 1);
    const int h = (int)(((((z >> 16) & 0x1FF) - 1) & 0x1FF) + 1);
    gr_copy_rect((int)(s & 0x3FF), (int)((s >> 16) & 0x1FF), (int)(d & 0x3FF), (int)((d >> 16) & 0x1FF),
                 w, h);
}

void add_offset(int32_t* xs, int32_t* ys, int n) {
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) {
        xs[k] += draw_offset_x;
        ys[k] += draw_offset_y;
    }
}

void texcoord(uint32_t t, int* u, int* v) {
    *u = (int)(t & 0xFF);
    *v = (int)((t >> 8) & 0xFF);
}

void clut_of(uint32_t t, int* cx, int* cy) {
    const uint32_t half = t >> 16;
    *cx = (int)((half & 0x3F) * 16);
    *cy = (int)((half >> 6) & 0x1FF);
}

// Word indices of vertices and colours by layout: flat, textured, shaded,
// shaded textured.
constexpr int kTriV[4][3] = {{1, 2, 3}, {1, 3, 5}, {1, 3, 5}, {1, 4, 7}};
constexpr int kTriC[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 2, 4}, {0, 3, 6}};

int triangle_layout(uint32_t cmd) { return ((cmd & 0x10) ? 2 : 0) + ((cmd & 0x04) ? 1 : 0); }

// Texture words of a textured triangle into its record; its page becomes
// the current one.
template <int kLayout>
__attribute__((always_inline)) inline void decode_texture_words(GrTriangle* t) {
    static_assert(kLayout & 1, "a textured layout");
    constexpr int v0 = kTriV[kLayout][0], v1 = kTriV[kLayout][1], v2 = kTriV[kLayout][2];
    texcoord(fifo.gp0_cmd_buf[v0 + 1], &t->u[0], &t->v[0]);
    texcoord(fifo.gp0_cmd_buf[v1 + 1], &t->u[1], &t->v[1]);
    texcoord(fifo.gp0_cmd_buf[v2 + 1], &t->u[2], &t->v[2]);
    clut_of(fifo.gp0_cmd_buf[v0 + 1], &t->clut_x, &t->clut_y);
    const uint32_t page = fifo.gp0_cmd_buf[v1 + 1] >> 16;
    t->texpage = (int)(page & 0x1FF);
    apply_texpage(page);
}

void decode_triangle_texture(uint32_t cmd, GrTriangle* t) {
    if (!(cmd & 0x04)) return;
    if (cmd & 0x10)
        decode_texture_words<3>(t);
    else
        decode_texture_words<1>(t);
}

// Set-up, precision and draw of a placed triangle with the offset applied
// (its vertices and, textured, its texture words in p->t; textured, its x
// range in p), for one layout: its word indices are constants. kModPackets:
// a shaded textured triangle may be a mod's packet (only the forms in use
// while mods have packet memory test for one). kColoursIn: a shaded
// layout's colours are in p->t already. semi_mode: the current page's
// semi-transparency mode (the plain decode reads it back from the page
// record it has just stored).
template <int kLayout, bool kModPackets = false, bool kColoursIn = false>
__attribute__((always_inline)) inline void emit_layout(GrPacketTriangle* p, int32_t semi_mode) {
    GrTriangle* const t = &p->t;
    constexpr int v0 = kTriV[kLayout][0], v1 = kTriV[kLayout][1], v2 = kTriV[kLayout][2];
    constexpr int c0 = kTriC[kLayout][0], c1 = kTriC[kLayout][1], c2 = kTriC[kLayout][2];
    const uint32_t* b = fifo.gp0_cmd_buf;
    const int semi = (int)((b[0] >> 25) & 1), raw = (int)((b[0] >> 24) & 1);
    // the hints are cleared by the gr_ call, as prepare_precise_triangle would
    if constexpr (kLayout == 0) {
        t->c[0] = rgb24_to_15(b[0]);
        gr_packet_flat_triangle(t, semi, semi_mode);
    } else if constexpr (kLayout == 1) {
        prepare_texture_triangle(v0, v1, v2);
        gr_packet_textured_triangle(p, b[0] & 0xFFFFFF, raw, semi, semi_mode);
    } else if constexpr (kLayout == 2) {
        if constexpr (!kColoursIn) {
            t->c[0] = b[c0] & 0xFFFFFF;
            t->c[1] = b[c1] & 0xFFFFFF;
            t->c[2] = b[c2] & 0xFFFFFF;
        }
        gr_packet_gouraud_triangle(t, semi, semi_mode);
    } else {
        // a mod's packet may name a texture bank in place of VRAM
        if constexpr (kModPackets)
            if (mod_packet_source(fifo.gp0_cmd_source_addr) && mod_packet_triangle(t)) return;
        prepare_texture_triangle(v0, v1, v2);
        if constexpr (!kColoursIn) {
            t->c[0] = b[c0] & 0xFFFFFF;
            t->c[1] = b[c1] & 0xFFFFFF;
            t->c[2] = b[c2] & 0xFFFFFF;
        }
        t->raw = raw;
        gr_packet_shaded_textured_triangle(p, semi, semi_mode);
    }
}

void emit_triangle(uint32_t cmd, GrPacketTriangle* p) {
    const int* x = p->t.x;
    p->x_lo = std::min({x[0], x[1], x[2]});
    p->x_hi = std::max({x[0], x[1], x[2]});
    switch (cmd & 0x3C) {
    case 0x20: return emit_layout<0>(p, semi_transparency);
    case 0x24: return emit_layout<1>(p, semi_transparency);
    case 0x30: return emit_layout<2>(p, semi_transparency);
    default: return emit_layout<3, true>(p, semi_transparency);  // 0x34
    }
}

void exec_triangle(uint32_t cmd) {
    if ((cmd & 0x04) && g_gpu_ws->native_wide_projective_draw()) return;
    const int* vi = kTriV[triangle_layout(cmd)];
    GrPacketTriangle p;
    GrTriangle& t = p.t;
    int32_t* xs = t.x;
    int32_t* ys = t.y;
    for (int k = 0; k < 3; ++k) parse_vertex(fifo.gp0_cmd_buf[vi[k]], &xs[k], &ys[k]);
    decode_triangle_texture(cmd, &t);
    if (gpu_triangle_rejected(xs, ys, 0, 2)) return;
    g_gpu_ws->auto_ui_transform_part(xs, ys);
    g_gpu_ws->nw_hud_shift_vertices(xs, 3);
    add_offset(xs, ys, 3);
    if (draw_area_out_bbox(xs, ys, 3)) return;
    emit_triangle(cmd, &p);
}

// A polygon packet while no wide-picture work is pending: the vertices are
// decoded and boxed once, for the scene records, the size limit and the
// draw-area test alike, and the neutral widescreen row is not asked what it
// would not change. One form per kind of polygon, so that the word indices
// are constants.
template <bool kTex, bool kShaded, bool kMod = false>
__attribute__((always_inline)) inline void plain_triangle(uint32_t cmd, const uint32_t* b) {
    constexpr int step = 1 + (kTex ? 1 : 0) + (kShaded ? 1 : 0);
    constexpr int layout = (kShaded ? 2 : 0) + (kTex ? 1 : 0);
    const __m128i xy = tri_vertices(tri_vertex_words<step, kTex>(b));
    uint32_t lo, hi;
    tri_box(xy, &lo, &hi);
    const uint32_t v0 = (uint32_t)_mm_cvtsi128_si32(xy);
    const int32_t x0 = (int16_t)v0, y0 = (int32_t)v0 >> 16;
    const int32_t minx = (int16_t)lo, miny = (int32_t)lo >> 16, maxx = (int16_t)hi, maxy = (int32_t)hi >> 16;
    // the vertices go into the record with the offset at once, so that no
    // vector stays live across the pre-steps (which change no offset)
    GrPacketTriangle p;
    GrTriangle& t = p.t;
    tri_store_vertices(&t, xy, draw_offset_x, draw_offset_y);
    ws_plain_prestep_as(cmd, true, kShaded, x0, y0, minx, maxx);
    ++fifo.gp0_draw_count;
    int32_t page_semi = 0;
    if constexpr (kTex) {
        tri_store_texcoords(&t, tri_texture_words<step>(b));
        if constexpr (kShaded) tri_store_colours<step>(&t, b);
        const uint32_t page = b[2 + step] >> 16;
        tri_store_clut(&t, b[2]);
        t.texpage = (int)(page & 0x1FF);
        apply_texpage(page);
        page_semi = semi_transparency;
    } else if constexpr (kShaded) {
        tri_store_colours<step>(&t, b);
    }
    // the size limit sees the vertices before the offset; the neutral row
    // keeps no oversized triangle
    if (maxx - minx > 1023 || maxy - miny > 511) return;
    const int32_t ox = draw_offset_x, oy = draw_offset_y;
    // outside native-wide mode the draw area's own bounds stand
    if (draw_area_right < minx + ox || maxx + ox < draw_area_left || maxy + oy < draw_area_top ||
        draw_area_bottom < miny + oy)
        return;
    if constexpr (kTex) {
        p.x_lo = minx + ox;
        p.x_hi = maxx + ox;
    }
    emit_layout<layout, kMod, true>(&p, kTex ? page_semi : semi_transparency);
}

template <bool kTex, bool kQuad, bool kShaded, bool kMod = false>
__attribute__((always_inline)) inline void plain_polygon(uint32_t cmd, const uint32_t* words) {
    if constexpr (!kQuad) {
        plain_triangle<kTex, kShaded, kMod>(cmd, words);
    } else {
        constexpr int step = 1 + (kTex ? 1 : 0) + (kShaded ? 1 : 0);
        // the quad's vertices for its handler
        PlainPolygon p;
        int32_t minx = 0x7FFFFFFF, maxx = -0x7FFFFFFF - 1;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const uint32_t w = fifo.gp0_cmd_buf[1 + k * step];
            p.xs[k] = sext11(w);
            p.ys[k] = sext11(w >> 16);
            minx = std::min(minx, p.xs[k]);
            maxx = std::max(maxx, p.xs[k]);
        }
        ws_plain_prestep_as(cmd, true, kShaded, p.xs[0], p.ys[0], minx, maxx);
        ++fifo.gp0_draw_count;
        if constexpr (kTex && kShaded) return gp0_exec_shaded_textured_quad(&p);
        if constexpr (kTex && !kShaded) return gp0_exec_textured_quad(&p);
        if constexpr (!kTex && kShaded) return gp0_exec_shaded_quad(&p);
        if constexpr (!kTex && !kShaded) return gp0_exec_mono_quad(&p);
    }
}

void exec_line(uint32_t cmd) {
    const uint32_t* b = fifo.gp0_cmd_buf;
    const bool shaded = (cmd & 0x10) != 0;
    int32_t xs[2], ys[2];
    parse_vertex(b[1], &xs[0], &ys[0]);
    parse_vertex(b[shaded ? 3 : 2], &xs[1], &ys[1]);
    const int32_t dx = xs[1] - xs[0], dy = ys[1] - ys[0];
    if ((dx < 0 ? -dx : dx) > 1023 || (dy < 0 ? -dy : dy) > 511) return;
    if (!shaded && dx == 0) {
        const int32_t top = ys[0] < ys[1] ? ys[0] : ys[1], bottom = ys[0] < ys[1] ? ys[1] : ys[0];
        if (ws_draw_divider(xs[0], top, xs[0] + 1, bottom + 1, b[0] & 0xFFFFFF, (int)((b[0] >> 25) & 1), true))
            return;
    }
    g_gpu_ws->nw_hud_shift_vertices(xs, 2);
    add_offset(xs, ys, 2);
    if (draw_area_out_bbox(xs, ys, 2)) return;
    gr_set_semi_transparency((int)((b[0] >> 25) & 1), semi_transparency);
    if (shaded)
        gr_draw_shaded_line(xs[0], ys[0], b[0] & 0xFFFFFF, xs[1], ys[1], b[2] & 0xFFFFFF);
    else
        gr_draw_line(xs[0], ys[0], xs[1], ys[1], rgb24_to_15(b[0]));
}

// `plain`: no wide-picture work is pending, so the neutral widescreen row
// is not asked (it would neither draw a divider nor move anything).
void exec_flat_rect(bool plain = false) {
    const uint32_t* b = fifo.gp0_cmd_buf;
    int32_t x, y;
    parse_vertex(b[1], &x, &y);
    int32_t w = (int32_t)(b[2] & 0xFFFF), h = (int32_t)(b[2] >> 16);
    if (w > 1023) w = 1023;
    if (h > 511) h = 511;
    if (!plain) {
        if (ws_draw_divider(x, y, x + w, y + h, b[0] & 0xFFFFFF, (int)((b[0] >> 25) & 1), false)) return;
        const int32_t unsquashed = w;
        ws_place_flat_rect(&x, &y, &w, &h);
        x += g_gpu_ws->nw_hud_shift(x, unsquashed);
    }
    x += draw_offset_x;
    y += draw_offset_y;
    if (draw_area_out_rect(x, y, w, h)) return;
    gr_set_semi_transparency((int)((b[0] >> 25) & 1), semi_transparency);
    gr_draw_flat_rect(x, y, w, h, rgb24_to_15(b[0]));
}

// The texel box of a w x h textured rectangle from (u, v), read backwards
// along the axes that 0xE1 flips. Mirrored in x the console starts one
// texel right of u (u + 1, u, u - 1, ...); mirrored in y it starts at v.
struct TexBox {
    int u0, v0, u1, v1;
};
TexBox texrect_box(int32_t w, int32_t h, int u, int v) {
    const int u0 = texrect_flip_x ? u + 1 : u;
    return {u0, v, texrect_flip_x ? u0 - w : u0 + w, texrect_flip_y ? v - h : v + h};
}

// A mirrored box reaches the back end as a scaled rectangle from the start
// down to the start less the size.
void draw_texrect(int32_t x, int32_t y, int32_t w, int32_t h, int u, int v, int cx, int cy, int page) {
    if (!texrect_flip_x && !texrect_flip_y) {
        gr_draw_textured_rect(x, y, w, h, u, v, cx, cy, page);
        return;
    }
    const TexBox b = texrect_box(w, h, u, v);
    gr_draw_textured_rect_scaled(x, y, w, h, b.u0, b.v0, b.u1, b.v1, cx, cy, page);
}

// The same for a rectangle the wide picture resized to nw x nh.
void draw_texrect_resized(int32_t x, int32_t y, int32_t nw, int32_t nh, int32_t w, int32_t h, int u, int v,
                          int cx, int cy, int page) {
    const TexBox b = texrect_box(w, h, u, v);
    gr_draw_textured_rect_scaled(x, y, nw, nh, b.u0, b.v0, b.u1, b.v1, cx, cy, page);
}

void exec_sprite(uint32_t cmd, bool plain = false) {
    const uint32_t* b = fifo.gp0_cmd_buf;
    const int size = (cmd & 0x18) == 0x08 ? 1 : (cmd & 0x18) == 0x10 ? 8 : 16;
    const bool textured = (cmd & 0x04) != 0;
    const int semi = (int)((b[0] >> 25) & 1), raw = (int)((b[0] >> 24) & 1);
    int32_t x, y, h = size;
    parse_vertex(b[1], &x, &y);
    const uint32_t slot = textured && size == 16 && !plain ? ws_backdrop_slot() : 0;
    int32_t moved_w = 0;
    if (!slot && !plain) {
        moved_w = g_gpu_ws->sprt_fixed_transform(&x, &y, size, &h);
        x += g_gpu_ws->nw_hud_shift(x, size);
    }
    x += draw_offset_x;
    y += draw_offset_y;
    const int32_t width = moved_w ? moved_w : size;
    const uint16_t colour = rgb24_to_15(b[0]);
    if (!textured) {
        if (size == 1) {
            int32_t left, right;
            draw_area_host_x_bounds(&left, &right);
            if (x < left || x > right || y < draw_area_top || y > draw_area_bottom) return;
            gr_set_semi_transparency(semi, semi_transparency);
            gr_draw_flat_rect(x, y, 1, 1, colour);
        } else if (size == 8) {
            if (draw_area_out_rect(x, y, width, h)) return;
            gr_set_semi_transparency(semi, semi_transparency);
            gr_draw_flat_rect(x, y, width, h, colour);
        } else {
            // No early test here: the back end's clipping removes it.
            gr_set_semi_transparency(semi, semi_transparency);
            gr_draw_flat_rect(x, y, width, h, colour);
        }
        return;
    }
    int u, v, cx, cy;
    texcoord(b[2], &u, &v);
    clut_of(b[2], &cx, &cy);
    const int page = (int)current_texpage();
    if (size == 1) {
        setup_textured_draw(b[0] & 0xFFFFFF, semi, raw);
        gr_draw_textured_rect(x, y, 1, 1, u, v, cx, cy, page);
        return;
    }
    if (draw_area_out_rect(x, y, width, h)) return;
    setup_textured_draw(b[0] & 0xFFFFFF, semi, raw);
    if (slot) {
        ws_draw_backdrop_sprite(slot, x, y, u, v, cx, cy, page);
        return;
    }
    if (width == size && h == size)
        draw_texrect(x, y, size, size, u, v, cx, cy, page);
    else
        draw_texrect_resized(x, y, width, h, size, size, u, v, cx, cy, page);
}

// A rectangle or sprite while no wide-picture work is pending: scene
// records from its first vertex, then the handler without the row.
void exec_plain_rect(uint32_t cmd) {
    const int32_t x = sext11(fifo.gp0_cmd_buf[1]), y = sext11(fifo.gp0_cmd_buf[1] >> 16);
    ws_plain_prestep_as(cmd, false, false, x, y, x, x);
    ++fifo.gp0_draw_count;
    if (cmd <= 0x63) return exec_flat_rect(true);
    if (cmd <= 0x67) return gp0_exec_textured_rect(true);
    exec_sprite(cmd, true);
}

}  // namespace

void gp0_exec_textured_rect(bool plain) {
    const uint32_t* b = fifo.gp0_cmd_buf;
    int32_t x, y;
    parse_vertex(b[1], &x, &y);
    const int32_t w = (int32_t)(b[3] & 0x3FF), h = (int32_t)((b[3] >> 16) & 0x1FF);
    int u, v, cx, cy;
    texcoord(b[2], &u, &v);
    clut_of(b[2], &cx, &cy);
    const int page = (int)current_texpage();
    const int32_t x0 = x, y0 = y;
    ws_reveal_clear(y, h);
    if (ws_tile_rect(x, y, w, h, u, v, cx, cy, page)) return;
    int32_t nw = w, nh = h;
    ws_place_textured_rect(&x, &y, &nw, &nh);
    if (!plain) x += g_gpu_ws->nw_hud_shift(x, w);
    x += draw_offset_x;
    y += draw_offset_y;
    if (draw_area_out_rect(x, y, nw, nh)) return;
    setup_textured_draw(b[0] & 0xFFFFFF, (int)((b[0] >> 25) & 1), (int)((b[0] >> 24) & 1));
    if (nw == w && nh == h)
        draw_texrect(x, y, w, h, u, v, cx, cy, page);
    else
        draw_texrect_resized(x, y, nw, nh, w, h, u, v, cx, cy, page);
    if (!plain) g_gpu_ws->repeat_textured_rect_reveal(x0, y0, w, h, u, v, cx, cy);
    ws_feedback_copies(x, w, y, nh, u, v);
}

void gp0_dispatch_command(uint32_t cmd) {
    cmd &= 0xFF;
    if (cmd == 0x02) return exec_fill();
    // Clear cache: the next textured primitive loads its palette anew.
    if (cmd == 0x01) return gr_palette_cache_clear();
    if (cmd == 0x1F || (cmd >= 0x48 && cmd <= 0x4F) || (cmd >= 0x58 && cmd <= 0x5F) ||
        (cmd >= 0xF0 && cmd <= 0xFE))
        gp0_fatal("GPU GP0 unimplemented command 0x%02X (word 0x%08X)", cmd, fifo.gp0_cmd_buf[0]);
    if (cmd >= 0x20 && cmd <= 0x3F) {
        switch (cmd & 0x3C) {
        case 0x28: return gp0_exec_mono_quad();
        case 0x2C: return gp0_exec_textured_quad();
        case 0x38: return gp0_exec_shaded_quad();
        case 0x3C: return gp0_exec_shaded_textured_quad();
        default: return exec_triangle(cmd);
        }
    }
    if (cmd >= 0x40 && cmd <= 0x57) return exec_line(cmd);
    if (cmd >= 0x60 && cmd <= 0x63) return exec_flat_rect();
    if (cmd >= 0x64 && cmd <= 0x67) return gp0_exec_textured_rect();
    if (cmd >= 0x68 && cmd <= 0x7F) return exec_sprite(cmd);
    if (cmd >= 0x80 && cmd <= 0x9F) return exec_copy();
    if (cmd >= 0xA0 && cmd <= 0xBF) return gp0_open_cpu_to_vram();
    if (cmd >= 0xC0 && cmd <= 0xDF) return gp0_open_vram_to_cpu();
    if (cmd >= 0xE1 && cmd <= 0xE6) return exec_settings(cmd, fifo.gp0_cmd_buf[0]);
}

void gp0_set_fast_path(int on) { ws_work_armed = (ws_work_armed & ~2) | (on ? 0 : 2); }

namespace {

// The general way of a counted packet: every wide-picture step, the
// widescreen row, the split-screen repeat.
__attribute__((noinline)) void general_packet(uint32_t cmd) {
    ws_packet_prestep(cmd);
    if (cmd >= 0x20 && cmd <= 0x7F) {
        ++fifo.gp0_draw_count;
        if (ws_dispatch_twice(cmd)) {
            ws_shared_ui_copy = 0;
            gp0_dispatch_command(cmd);
            ws_shared_ui_copy = 1;
            gp0_dispatch_command(cmd);
            ws_shared_ui_copy = -1;
            return;
        }
    } else if (cmd <= 0x01) {
        ++fifo.gp0_nop_count;
    } else if (cmd == 0x02) {
        ++fifo.gp0_fill_count;
    } else if (cmd >= 0x80 && cmd <= 0xDF) {
        ++fifo.gp0_copy_count;
    } else if (cmd >= 0xE1 && cmd <= 0xE6) {
        ++fifo.gp0_env_count;
    }
    gp0_dispatch_command(cmd);
}

// A polygon packet of one kind. Polygons, the bulk of a scene, skip the
// general steps when no wide-picture work applies. words: the packet's (the
// command buffer, or the run it was copied from).
template <bool kTex, bool kQuad, bool kShaded, bool kMod = false>
__attribute__((always_inline)) inline void polygon_packet(uint32_t cmd, const uint32_t* words) {
    ++fifo.gp0_opcode_count[cmd];
    if (!ws_work_pending()) return plain_polygon<kTex, kQuad, kShaded, kMod>(cmd, words);
    general_packet(cmd);
}

template <bool kTex, bool kQuad, bool kShaded, bool kMod = false>
void exec_polygon_packet() {
    polygon_packet<kTex, kQuad, kShaded, kMod>(fifo.gp0_cmd_buf[0] >> 24, fifo.gp0_cmd_buf);
}

constexpr Gp0ExecTable make_exec_table() {
    constexpr Gp0Exec kPolygons[8] = {
        exec_polygon_packet<false, false, false>, exec_polygon_packet<true, false, false>,
        exec_polygon_packet<false, true, false>,  exec_polygon_packet<true, true, false>,
        exec_polygon_packet<false, false, true>,  exec_polygon_packet<true, false, true>,
        exec_polygon_packet<false, true, true>,   exec_polygon_packet<true, true, true>,
    };
    Gp0ExecTable t{};
    for (uint32_t c = 0; c < 256; ++c)
        t.of[c] = c >= 0x20 && c <= 0x3F ? kPolygons[(c >> 2) & 7] : gp0_execute_command;  // textured, quad, shaded
    return t;
}

}  // namespace

constinit Gp0ExecTable gp0_exec_table = make_exec_table();

template <bool kTex, bool kQuad, bool kShaded>
void gp0_whole_polygon(const uint32_t* words, uint32_t source) {
    constexpr int n = gp0_polygon_length(kTex, kQuad, kShaded);
    const uint32_t cmd = words[0] >> 24;
    gp0_run_whole_packet(words, n, source, gp0_last_source(source, n),
                         [cmd, words] { polygon_packet<kTex, kQuad, kShaded>(cmd, words); });
}

template void gp0_whole_polygon<false, false, false>(const uint32_t*, uint32_t);
template void gp0_whole_polygon<true, false, false>(const uint32_t*, uint32_t);
template void gp0_whole_polygon<false, true, false>(const uint32_t*, uint32_t);
template void gp0_whole_polygon<true, true, false>(const uint32_t*, uint32_t);
template void gp0_whole_polygon<false, false, true>(const uint32_t*, uint32_t);
template void gp0_whole_polygon<true, false, true>(const uint32_t*, uint32_t);
template void gp0_whole_polygon<false, true, true>(const uint32_t*, uint32_t);
template void gp0_whole_polygon<true, true, true>(const uint32_t*, uint32_t);

namespace {

// The shaded textured triangle's forms while mods have packet memory.
void whole_mod_triangle(const uint32_t* words, uint32_t source) {
    const uint32_t cmd = words[0] >> 24;
    gp0_run_whole_packet(words, 9, source, gp0_last_source(source, 9),
                         [cmd, words] { polygon_packet<true, false, true, true>(cmd, words); });
}

}  // namespace

void gp0_set_mod_packets(int on) {
    for (uint32_t c = 0x34; c <= 0x37; ++c) {
        gp0_exec_table.of[c] = on ? exec_polygon_packet<true, false, true, true> : exec_polygon_packet<true, false, true>;
        gp0_set_whole_run(c, on ? whole_mod_triangle : gp0_whole_polygon<true, false, true>);
    }
}

void gp0_execute_command() {
    const uint32_t cmd = fifo.gp0_cmd_buf[0] >> 24;
    if (cmd >= 0x20 && cmd <= 0x3F) return gp0_exec_table.of[cmd]();
    ++fifo.gp0_opcode_count[cmd];
    // rectangles and sprites skip the general steps as polygons do
    if (cmd >= 0x60 && cmd <= 0x7F && !ws_work_pending()) return exec_plain_rect(cmd);
    general_packet(cmd);
}

}  // namespace gpu
