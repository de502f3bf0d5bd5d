// Projected triangles: homogeneous clipping (Sutherland-Hodgman over all
// eight components) against the near plane and the widened drawing area
// with a one-pixel margin the scissor cuts exactly, then a fan of
// textured triangles at the exact quotients x / w, y / w. The override
// record carries what the integer draw cannot: sub-pixel texture
// coordinates, float colours, the input's texel bounds and 1 / w.
#include "gpu/gl_projected.h"

#include <math.h>
#include <string.h>

#include "gpu/gl_pgxp.h"
#include "gpu/gl_sample.h"
#include "gpu/gl_state.h"
#include "gpu/gl_textured.h"
#include "gpu/gl_wide.h"
#include "gpu/render_backend.h"

// Draws a triangle given in homogeneous coordinates by feeding its clipped pieces to the ordinary
// textured-triangle path. For each piece, gl_renderer_draw_projected_triangle writes exact
// positions and 1 / w into g_glpx and the remaining float data into this record, then calls
// gl_textured_triangle. gl_projected_apply replaces the whole-pixel vertex values with that data
// while valid is set. Both records are globals, so one piece must be finished before the next is
// filled in.
GlProjOverride g_glproj;

namespace {

// The plane expression of plane k at a vertex; >= 0 is kept.
double plane_value(int k, const double* p, const GlProjBounds& b)
{
    const double x = p[0], y = p[1], w = p[2];
    switch (k) {
    // Tested first, so the other planes work on w >= 1 and the later divisions by w cannot meet
    // zero.
    case 0: return w - 1.0;
    // This is x / w >= xmin - 1 multiplied through by w. With xmin 0 and w 2, x = -2 gives -2 - 2
    // * -1 = 0 and is just kept.
    case 1: return x - w * (b.xmin - 1.0);
    case 2: return w * (b.xmax + 1.0) - x;
    case 3: return y - w * (b.ymin - 1.0);
    default: return w * (b.ymax + 1.0) - y;
    }
}

// Cuts towards zero: 15.9 gives 15 and -0.5 gives 0.
int trunc_texel(double t) { return (int)t; }

} // namespace

GlProjBounds gl_projected_bounds(void)
{
    const GlDrawState& d = g_gld;
    GlProjBounds b{(double)d.area_x1, (double)(d.area_x2 + 1), (double)d.area_y1, (double)d.area_y2};
    const GlWide& g = g_glw;
    if (g.w > 0 && g.cur) {
        // lo and hi are the VRAM columns at the two edges of the wide target, g.w apart. With
        // cur_base 0, a combined shift of 50 and a width of 480 they are -50 and 430. They can
        // only widen the drawing area, never narrow it.
        const double lo = g.cur_base - (g.view_shift + g.off);
        const double hi = g.w - (g.view_shift + g.off - g.cur_base);
        b.xmin = lo < b.xmin ? lo : b.xmin;
        b.xmax = hi > b.xmax ? hi : b.xmax;
    }
    return b;
}

// Each plane reads one buffer and writes the other, then cur flips, so the result is in buf[cur]
// after any number of passes. An input wholly outside one plane ends the loop early with n = 0.
int gl_projected_clip(const double* v, const GlProjBounds& b, double (*out)[kGlProjFloats])
{
    double buf[2][kGlProjMaxVerts][kGlProjFloats];
    memcpy(buf[0], v, 3 * kGlProjFloats * sizeof(double));
    int n = 3, cur = 0;
    for (int k = 0; k < 5 && n > 0; ++k) {
        const double(*in)[kGlProjFloats] = buf[cur];
        double(*dst)[kGlProjFloats] = buf[cur ^ 1];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const double* a = in[i];
            const double* c = in[(i + 1) % n];
            const double da = plane_value(k, a, b), dc = plane_value(k, c, b);
            if (da >= 0 && m < kGlProjMaxVerts) memcpy(dst[m++], a, sizeof in[i]);
            // Exactly one end is inside, so da and dc differ and the division is defined. With da
            // = 3 and dc = -1, s is 0.75 and the new vertex lies three quarters of the way to c.
            if ((da >= 0) != (dc >= 0) && m < kGlProjMaxVerts) {
                const double s = da / (da - dc);
                // Blending before the division by w keeps texture coordinates and colours correct
                // in perspective at the cut.
                for (int j = 0; j < kGlProjFloats; ++j) dst[m][j] = a[j] + s * (c[j] - a[j]);
                ++m;
            }
        }
        n = m;
        cur ^= 1;
    }
    if (n < 3) return 0;
    memcpy(out, buf[cur], (size_t)n * sizeof buf[cur][0]);
    return n;
}

void gl_projected_apply(float* v, int stride)
{
    GlProjOverride& o = g_glproj;
    // Ordinary textured triangles pass through unchanged, since valid is set only around a
    // projected draw.
    if (!o.valid) return;
    for (int i = 0; i < 3; ++i) {
        float* p = v + i * stride;
        // the console's planes carry half a texel of rounding
        // and are read at the sample point a shade right of the pixel's
        p[2] = o.u[i] + 0.5f - o.du_sample, p[3] = o.v[i] + 0.5f - o.dv_sample;
        for (int c = 0; c < 3; ++c) p[4 + c] = o.col[i][c];
        for (int k = 0; k < 4; ++k) p[14 + k] = (float)o.lim[k];
        if (g_glpx.pq_valid) p[19] = g_glpx.pq[i];
    }
}

int gl_renderer_projective_supported(void)
{
    const GlRenderer& r = g_glr;
    if (!r.raster_ok || !g_glw.cur) return 0;
    return r.cpu_auth_dual || r.depth24_skip_up ? 0 : 1;
}

void gl_renderer_draw_projected_triangle(const double* v, int tpage, int clut_x, int clut_y, int raw, int semi,
                                         int perspective)
{
    if (!v || !g_glr.raster_ok) return;
    double poly[kGlProjMaxVerts][kGlProjFloats];
    const int n = gl_projected_clip(v, gl_projected_bounds(), poly);
    if (n < 3) return;
    // Order is lowest u, lowest v, highest u, highest v. Taken from the unclipped input, so the
    // pieces of one triangle share the same limits.
    int lim[4] = {trunc_texel(v[3]), trunc_texel(v[4]), trunc_texel(v[3]), trunc_texel(v[4])};
    for (int i = 1; i < 3; ++i) {
        const int u = trunc_texel(v[8 * i + 3]), t = trunc_texel(v[8 * i + 4]);
        lim[0] = u < lim[0] ? u : lim[0], lim[2] = u > lim[2] ? u : lim[2];
        lim[1] = t < lim[1] ? t : lim[1], lim[3] = t > lim[3] ? t : lim[3];
    }
    GlDrawState& d = g_gld;
    d.semi_en = semi >= 0;
    d.semi_mode = semi >= 0 ? semi & 3 : 0;
    GlProjOverride& o = g_glproj;
    memcpy(o.lim, lim, sizeof lim);
    // A fan around vertex 0: n = 5 gives (0,1,2), (0,2,3) and (0,3,4).
    for (int t = 1; t + 1 < n; ++t) {
        const double* tri[3] = {poly[0], poly[t], poly[t + 1]};
        GrTriangle g{};
        GlPgxpState& px = g_glpx;
        for (int i = 0; i < 3; ++i) {
            const double* p = tri[i];
            const double sx = p[0] / p[2], sy = p[1] / p[2];
            px.pc_x[i] = (float)sx, px.pc_y[i] = (float)sy;
            px.pq[i] = (float)(1.0 / p[2]);
            // floor rather than a cast, because positions left of or above zero must round down:
            // -0.25 belongs to pixel -1, not 0.
            g.x[i] = (int)floor(sx), g.y[i] = (int)floor(sy);
            g.u[i] = trunc_texel(p[3]), g.v[i] = trunc_texel(p[4]);
            o.u[i] = (float)p[3], o.v[i] = (float)p[4];
            uint32_t c = 0;
            for (int k = 0; k < 3; ++k) {
                o.col[i][k] = (float)p[5 + k];
                // Rounds to the nearest byte and clamps: 0.5 gives 128, and 1.0 gives 255.5, which
                // is held at 255. Red ends up in the lowest byte.
                const double b8 = p[5 + k] * 255.0 + 0.5;
                c |= (uint32_t)(b8 < 0 ? 0 : b8 > 255 ? 255 : (int)b8) << (8 * k);
            }
            g.c[i] = c;
        }
        g.clut_x = clut_x, g.clut_y = clut_y, g.texpage = tpage, g.raw = raw;
        {
            // screen-space x gradients of u and v, for the sample offset
            const double ax = px.pc_x[1] - px.pc_x[0], ay = px.pc_y[1] - px.pc_y[0];
            const double bx = px.pc_x[2] - px.pc_x[0], by = px.pc_y[2] - px.pc_y[0];
            // Twice the signed area. A piece with no area would divide by zero, so its gradients
            // are taken as 0.
            const double area = ax * by - bx * ay;
            auto gx = [&](const float* a) {
                return area != 0.0 ? ((a[1] - a[0]) * by - (a[2] - a[0]) * ay) / area : 0.0;
            };
            o.du_sample = (float)(gx(o.u) * kGlSampleX);
            o.dv_sample = (float)(gx(o.v) * kGlSampleX);
        }
        px.pc_valid = 1;
        px.pq_valid = perspective != 0;
        o.valid = 1;
        gl_textured_triangle(&g, g.c, raw);
        o.valid = 0;
        px.pz_valid = 0;
    }
    // The position state is shared with other draws; left set, it would apply this triangle's
    // positions and 1 / w to the next one.
    g_glpx.pc_valid = g_glpx.pq_valid = g_glpx.pz_valid = 0;
}
