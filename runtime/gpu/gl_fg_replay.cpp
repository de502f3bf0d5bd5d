// Replay of a recorded real frame for an in-between picture: the frame's
// commands run again through the direct back end from the draw state the
// frame started with, every captured triangle (projected ones too, their
// screen points moved at their own depth) at its placed position
// (camera and object motion from the fit, HUD elements eased toward the
// other frame). Only drawing and state records are replayed; a fill
// before anything was drawn is left out so the real picture underneath
// stays, and only the wide target the frame is shown from is entered (its
// stand-in replaces it meanwhile; nothing draws into the real ones).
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

void fg_replay(int other, int base, double t, int objects_only)
{
    GlFg& g = g_fg;
    FgList& B = g.l[base];
    const FgList& O = g.l[other];
    memset(g.margin, 0, sizeof g.margin);
    const uint32_t np = B.prims.length;
    const bool objects = objects_only != 0;
    const bool have_places = np && g.verts && g.verts_cap >= 3 * np;
    const bool have_pos = np && g.px && g.py && g.pxy_cap >= 3 * np;
    // positions: placed by the fit when the placement covers this list;
    // after a reprojection the moving HUD elements eased, the rest as
    // captured
    bool placed = false, marked = false;
    if (!objects && have_places && have_pos) {
        fg_cam_place(&B.prims, &g.fit, g.verts, t, g.px, g.py, g.margin);
        fg_hud_lerp(&B.prims, &O.prims, 1.0 - t, g.px, g.py, 24.0f);
        placed = true;
    } else if (objects && have_pos && g_rp.needle && g_rp.needle_li == base && g_rp.needle_n == np) {
        for (uint32_t i = 0; i < np; i++)
            for (int v = 0; v < 3; v++) g.px[3 * i + v] = B.prims.prims[i].sx[v], g.py[3 * i + v] = B.prims.prims[i].sy[v];
        fg_hud_lerp(&B.prims, &O.prims, 1.0 - t, g.px, g.py, 24.0f);
        marked = true;
    }
    // objects only: a view's moving objects are drawn once its scene was
    // (the fifth entry stands for no view)
    bool seen[FG_MAX_VIEWS + 1] = {};
    auto choose = [&](int kind, int32_t pi, double* x, double* y) {
        const FgPrim& pr = B.prims.prims[pi];
        if (!objects) {
            for (int v = 0; v < 3; v++) {
                x[v] = placed ? g.px[3 * pi + v] : pr.sx[v];
                y[v] = placed ? g.py[3 * pi + v] : pr.sy[v];
            }
            return true;
        }
        if (marked && g_rp.needle[pi]) {
            for (int v = 0; v < 3; v++) x[v] = g.px[3 * pi + v], y[v] = g.py[3 * pi + v];
            return true;
        }
        if (!have_places) return false;
        const FgVertexPlace* vp = g.verts + 3 * pi;
        int view = FG_MAX_VIEWS;
        for (int v = 0; v < 3 && view == FG_MAX_VIEWS; v++)
            if (vp[v].view >= 0 && vp[v].view < FG_MAX_VIEWS) view = vp[v].view;
        if (!seen[view]) {
            for (int v = 0; v < 3; v++) seen[view] = seen[view] || vp[v].kind == FG_PLACE_CAMERA;
            return false;
        }
        if (kind != RK_TEX_TRI && kind != RK_SHADED_TEX_TRI && kind != RK_PROJECTED_TRI) return false;
        const float w = fmaxf(pr.sx[0], fmaxf(pr.sx[1], pr.sx[2])) - fminf(pr.sx[0], fminf(pr.sx[1], pr.sx[2]));
        const float h = fmaxf(pr.sy[0], fmaxf(pr.sy[1], pr.sy[2])) - fminf(pr.sy[0], fminf(pr.sy[1], pr.sy[2]));
        if (w > 96 || h > 64 || !rp_is_car(B, (uint32_t)pi)) return false;
        // along its own motion, from the other frame's place to this one's
        for (int v = 0; v < 3; v++) {
            const float* P = pr.pos[v];
            const double ox = vp[v].old_x, oy = vp[v].old_y, oz = vp[v].old_z;
            const double tx = ox + (P[0] - ox) * t, ty = oy + (P[1] - oy) * t, tz = oz + (P[2] - oz) * t;
            if (P[2] < 1 || tz < 1) return false;
            x[v] = pr.sx[v] + pr.h[v] * (tx / tz - P[0] / P[2]);
            y[v] = pr.sy[v] + pr.h[v] * (ty / tz - P[1] / P[2]);
        }
        return true;
    };
    // the draw state of the frame's start; its wide target only when it is
    // the one the frame is shown from (its stand-in is in place)
    const FgDrawSnap& s = B.snap;
    const bool wide = g.wide_gen != 0;
    D.wide_set_view(s.view_on, s.view_shift, s.pad_l, s.pad_r);
    if (wide && s.wide_on && s.wide_base == B.dx) D.wide_set_target(B.dx);
    else D.wide_disable_target();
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
        const bool visible = !objects && overlaps(d.area_x1, d.area_y1, d.area_x2, d.area_y2, B);
        switch (kind) {
        case RK_PRECISE: break; // positions come from the placement
        case RK_DEPTH:
            depth_valid = bytes >= 16 && fg_word(p, 0) && fg_fword(p, 1) > 0 && fg_fword(p, 2) > 0 && fg_fword(p, 3) > 0;
            rth_dispatch(kind, p, bytes);
            break;
        case RK_FILL:
            if (drawn && !objects && bytes >= 16 &&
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
            double x[3], y[3];
            bool finite = choose(kind, pi, x, y), whole = true;
            for (int v = 0; v < 3 && finite; v++) {
                x[v] += ox;
                y[v] += oy;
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
        case RK_PROJECTED_TRI: {
            const int32_t pi = i < B.cmd_prim_cap ? B.cmd_prim[i] : -1;
            double v[kFgProjDoubles];
            if (pi < 0 || (uint32_t)pi >= np || bytes < kFgProjBytes) {
                clear_validity();
                depth_valid = 0;
                break;
            }
            memcpy(v, p, sizeof v);
            double px[3], py[3];
            bool finite = choose(kind, pi, px, py);
            for (int k = 0; k < 3 && finite; k++) {
                const double x = px[k] + ox, y = py[k] + oy;
                if (!isfinite(x) || !isfinite(y)) finite = false;
                // the screen point moves, the depth and what it
                // interpolates stay
                v[8 * k] = x * v[8 * k + 2];
                v[8 * k + 1] = y * v[8 * k + 2];
            }
            if (finite)
                D.draw_projected_triangle(v, fg_word(p, 48) & 0xFFFF, fg_word(p, 49) & 0xFFFF, fg_word(p, 50) & 0xFFFF, fg_word(p, 51),
                                          fg_word(p, 52), fg_word(p, 53));
            clear_validity();
            depth_valid = 0;
            drawn = drawn || finite;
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
            if (wide && bytes >= 4 && fg_word(p, 0) == B.dx) D.wide_set_target(B.dx);
            else D.wide_disable_target();
            break;
        case RK_WIDE_TARGET_OFF: D.wide_disable_target(); break;
        case RK_WIDE_CLEAR:
        case RK_WIDE_CLEAR_MARGINS:
            // only the shown canvas has a stand-in
            if (wide && !objects && bytes >= 4 && fg_word(p, 0) == B.dx) rth_dispatch(kind, p, bytes);
            break;
        case RK_WIDE_ENV:
            if (bytes >= 12) g_rthx.flat_bd = fg_word(p, 0), g_rthx.vp_w = fg_word(p, 1), g_rthx.bg_full = fg_word(p, 2);
            break;
        default: rth_dispatch(kind, p, bytes); break;
        }
    }
    g_rthx.prim = 0;
    gl_flush_all(GL_SITE_PUBLIC);
}
