// Replay of a recorded real frame for an in-between picture: the frame's
// commands run again through the direct back end from the draw state the
// frame started with, every captured triangle at its placed position
// (camera and object motion from the fit, HUD elements eased toward the
// other frame). Only drawing and state records are replayed; a fill
// before anything was drawn is left out so the real picture underneath
// stays, and wide targets are not entered (nothing draws into the real
// wide surfaces).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "gpu/fg_hud.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"

namespace {

const RenderBackend& D = GL_BACKEND;


void clear_validity()
{
    D.set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    D.set_perspective_triangle(0, 0, 0, 0);
    D.set_depth_triangle(0, 0, 0, 0);
}

bool overlaps(int x1, int y1, int x2, int y2, const FgList& L)
{
    return x2 >= L.dx && x1 < L.dx + L.dw && y2 >= L.dy && y1 < L.dy + L.dh;
}

void draw_triangle(int kind, GrTriangle& t)
{
    if (kind == RK_FLAT_TRI) D.draw_flat_triangle(&t);
    else if (kind == RK_GOURAUD_TRI) D.draw_gouraud_triangle(&t);
    else if (kind == RK_TEX_TRI) D.draw_textured_triangle(&t);
    else D.draw_shaded_textured_triangle(&t);
}

} // namespace

void fg_replay(int other, int base, double t)
{
    GlFg& g = g_fg;
    FgList& B = g.l[base];
    const FgList& O = g.l[other];
    memset(g.margin, 0, sizeof g.margin);
    // positions: placed by the fit when the placement covers this list
    const uint32_t np = B.prims.length;
    bool placed = false;
    if (np && g.verts && g.verts_cap >= 3 * np && g.px && g.py && g.pxy_cap >= 3 * np) {
        fg_cam_place(&B.prims, &g.fit, g.verts, t, g.px, g.py, g.margin);
        fg_hud_lerp(&B.prims, &O.prims, 1.0 - t, g.px, g.py, 24.0f);
        placed = true;
    }
    // the draw state of the frame's start
    const FgDrawSnap& s = B.snap;
    D.wide_disable_target();
    D.set_semi_transparency(s.semi_en, s.semi_mode);
    D.set_mask_bits(s.mask_set, s.mask_check);
    D.set_texture_window((uint32_t)(s.tw_mx | s.tw_my << 5 | s.tw_ox << 10 | s.tw_oy << 15));
    D.set_color_modulation(s.mod_r, s.mod_g, s.mod_b, s.mod_raw);
    D.set_draw_area(s.area[0], s.area[1], s.area[2], s.area[3]);
    D.set_draw_offset(s.off_x, s.off_y);
    D.set_dither(s.dither);
    clear_validity();
    int depth_valid = 0;
    bool drawn = false;
    const float ox = (float)B.dx, oy = (float)B.dy;
    for (uint32_t i = 0; i < B.ncmd; i++) {
        const uint8_t* rec = B.cmd + B.off[i];
        uint32_t head[2];
        memcpy(head, rec, 8);
        const int kind = (int)(head[0] & 0xFFFF), flags = (int)(head[0] >> 16);
        const uint8_t* p = rec + 8;
        const uint32_t bytes = head[1];
        g_rthx.prim = flags & 1;
        g_rthx.tagged = (flags >> 1) & 1;
        g_rthx.backdrop = (flags >> 2) & 3;
        const GlDrawState& d = g_gld;
        const bool visible = overlaps(d.area_x1, d.area_y1, d.area_x2, d.area_y2, B);
        switch (kind) {
        case RK_PRECISE: break; // positions come from the placement
        case RK_DEPTH:
            depth_valid = bytes >= 16 && fg_word(p, 0) && fg_fword(p, 1) > 0 && fg_fword(p, 2) > 0 && fg_fword(p, 3) > 0;
            rth_dispatch(kind, p, bytes);
            break;
        case RK_FILL:
            if (drawn && bytes >= 16 &&
                overlaps(fg_word(p, 0), fg_word(p, 1), fg_word(p, 0) + fg_word(p, 2) - 1, fg_word(p, 1) + fg_word(p, 3) - 1, B))
                rth_dispatch(kind, p, bytes);
            break;
        case RK_FLAT_TRI:
        case RK_GOURAUD_TRI:
        case RK_TEX_TRI:
        case RK_SHADED_TEX_TRI: {
            GrTriangle tri;
            const int32_t pi = i < B.cmd_prim_cap ? B.cmd_prim[i] : -1;
            if (pi < 0 || (uint32_t)pi >= np || !rth_decode_triangle(kind, p, bytes, &tri)) {
                clear_validity();
                depth_valid = 0;
                break;
            }
            const FgPrim& pr = B.prims.prims[pi];
            double x[3], y[3];
            bool finite = true, whole = true;
            for (int v = 0; v < 3; v++) {
                x[v] = (double)(placed ? g.px[3 * pi + v] : pr.sx[v]) + ox;
                y[v] = (double)(placed ? g.py[3 * pi + v] : pr.sy[v]) + oy;
                if (!isfinite(x[v]) || !isfinite(y[v]) || fabs(x[v]) > 32767 || fabs(y[v]) > 32767) finite = false;
                else if (floor(x[v] + 0.5) != x[v] || floor(y[v] + 0.5) != y[v]) whole = false;
            }
            if (!finite) {
                clear_validity();
                depth_valid = 0;
                break;
            }
            if (!whole || depth_valid) {
                int32_t fx[3], fy[3];
                for (int v = 0; v < 3; v++) {
                    fx[v] = (int32_t)lround(x[v] * 65536.0);
                    fy[v] = (int32_t)lround(y[v] * 65536.0);
                }
                D.set_precise_triangle(1, fx[0], fy[0], fx[1], fy[1], fx[2], fy[2]);
            }
            for (int v = 0; v < 3; v++) {
                tri.x[v] = (int)floor(x[v] + 0.5);
                tri.y[v] = (int)floor(y[v] + 0.5);
            }
            draw_triangle(kind, tri);
            clear_validity();
            depth_valid = 0;
            drawn = true;
            break;
        }
        case RK_FLAT_RECT:
        case RK_TEX_RECT:
        case RK_TEX_RECT_SCALED:
        case RK_LINE:
        case RK_SHADED_LINE:
            if (visible) {
                rth_dispatch(kind, p, bytes);
                drawn = true;
            }
            break;
        case RK_WIDE_TARGET:
            gl_flush_batches(GL_SITE_PUBLIC);
            D.wide_disable_target();
            break;
        case RK_WIDE_TARGET_OFF: D.wide_disable_target(); break;
        case RK_WIDE_CLEAR:
        case RK_WIDE_CLEAR_MARGINS: break; // no generation wide surface
        case RK_WIDE_ENV:
            if (bytes >= 12) g_rthx.flat_bd = fg_word(p, 0), g_rthx.vp_w = fg_word(p, 1), g_rthx.bg_full = fg_word(p, 2);
            break;
        default: rth_dispatch(kind, p, bytes); break;
        }
    }
    g_rthx.prim = 0;
    gl_flush_all(GL_SITE_PUBLIC);
}
