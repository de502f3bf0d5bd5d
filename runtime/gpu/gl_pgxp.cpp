// PGXP depth test, depth codes, seams and trace of the OpenGL back end (see
// gl_pgxp.h).
#include "gpu/gl_pgxp.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_state.h"

// Turns the precise positions, weights and depths handed over for a triangle into finished vertex
// data and the GL state that depth-tests it. All of it runs through one shared record: the setters
// fill it, then pgxp_prepare_triangle reads it to choose the depth mode, issue a due clear, widen
// the triangle and pack depth into the alpha slot. The setters must therefore run before the
// triangle is prepared. When the batch is drawn, depth_apply_ex sets the state before the draw and
// depth_restore_ex, called with the same mode, finishes the job after it.
GlPgxpState g_glpx;

namespace {

// An unset or empty switch gives the fallback, but text that atof cannot read gives 0.
float switch_float(PsxSwitchId id, float fallback)
{
    const char* v = psx_switch_text(id);
    return v && *v ? (float)atof(v) : fallback;
}

} // namespace

// The inputs are 16.16 fixed point, so 98304 becomes 1.5. An invalid call leaves the old
// coordinates in place, which is why readers must check pc_valid first.
void gl_pgxp_set_precise(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    GlPgxpState& p = g_glpx;
    p.pc_valid = valid != 0;
    if (!valid) return;
    const int32_t xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for (int i = 0; i < 3; i++) {
        p.pc_x[i] = (float)xs[i] / 65536.0f;
        p.pc_y[i] = (float)ys[i] / 65536.0f;
    }
}

void gl_pgxp_set_perspective(int valid, float q0, float q1, float q2)
{
    GlPgxpState& p = g_glpx;
    p.pq[0] = q0, p.pq[1] = q1, p.pq[2] = q2;
    // One weight at or below zero, or not a number, makes the whole set invalid. The values are
    // stored regardless, so only pq_valid tells whether they may be used.
    p.pq_valid = valid && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f;
}

void gl_pgxp_set_depth(int valid, float z0, float z1, float z2)
{
    GlPgxpState& p = g_glpx;
    p.pz[0] = z0, p.pz[1] = z1, p.pz[2] = z2;
    // Positive depths are required because later steps divide by them.
    p.pz_valid = valid && z0 > 0.0f && z1 > 0.0f && z2 > 0.0f;
}

void gl_pgxp_reset(void)
{
    GlPgxpState& p = g_glpx;
    // The handle has to be closed before the record is overwritten, since the fresh one holds a
    // null log.
    if (p.log) fclose(p.log);
    GlPgxpState fresh{};
    // Settings survive only because they are copied here by name; a new setting left out of this
    // line would fall back to its default on every reset.
    fresh.depth_on = p.depth_on, fresh.cpersp = p.cpersp, fresh.seam = p.seam, fresh.threshold = p.threshold;
    p = fresh;
}

void gl_renderer_set_pgxp_depth(int on)
{
    g_glpx.depth_on = on != 0;
    // Set directly and not through gl_pgxp_request_clear, which does nothing until a tested
    // triangle has been drawn.
    g_glpx.need_clear = 1;
    g_glpx.need_reason = GL_DEPTH_CLEAR_SETTING;
    g_glpx.pz_valid = 0;
}

void gl_renderer_set_pgxp_depth_threshold(float threshold) { g_glpx.threshold = threshold; }
void gl_renderer_set_pgxp_seam(int mode) { g_glpx.seam = mode < 0 ? 0 : mode > 2 ? 2 : mode; }
void gl_renderer_set_pgxp_cpersp(int on) { g_glpx.cpersp = on != 0; }

void gl_pgxp_request_clear(int reason)
{
    // Before the first tested triangle the initial need_clear of 1 already stands, so a request
    // would add nothing. Among several requests the last reason wins.
    if (!g_glpx.used) return;
    g_glpx.need_clear = 1;
    g_glpx.need_reason = reason;
}

float pgxp_depth_near(void)
{
    if (g_glpx.near_limit < 0.0f) g_glpx.near_limit = switch_float(PSX_SW_PGXP_DEPTH_NEAR, 1024.0f);
    return g_glpx.near_limit;
}

float pgxp_depth_tol(void)
{
    if (g_glpx.tol < 0.0f) {
        const float t = switch_float(PSX_SW_PGXP_DEPTH_TOL, 0.02f);
        // Clamping to 0..0.5 also keeps a negative setting from looking like the "not read yet"
        // mark.
        g_glpx.tol = t < 0.0f ? 0.0f : t > 0.5f ? 0.5f : t;
    }
    return g_glpx.tol;
}

// The nearest corner decides for the whole triangle: with the default limit of 1024, depths 900,
// 2000 and 3000 give mode 0.
int pgxp_tri_depth_mode(int semi)
{
    const GlPgxpState& p = g_glpx;
    if (!p.depth_on || semi >= 0 || !p.pc_valid || !p.pz_valid) return 0;
    const float zmin = fminf(p.pz[0], fminf(p.pz[1], p.pz[2]));
    return zmin >= pgxp_depth_near() ? 1 : 0;
}

void depth_before_tri(void)
{
    GlPgxpState& p = g_glpx;
    const float avg = (p.pz[0] + p.pz[1] + p.pz[2]) * 0.33333334f;
    bool clear = false;
    // Only a jump away from the viewer counts. With a threshold of 4096 and a last average of
    // 1000, an average of 5096 clears, while any drop does not. A threshold of 0 or less turns
    // this off.
    if (p.used && p.threshold > 0.0f && avg - p.last_avg >= p.threshold) {
        p.need_reason = GL_DEPTH_CLEAR_JUMP;
        clear = true;
    }
    // Updated for every tested triangle, so the comparison is with the one just before and a slow
    // drift in depth never triggers a clear.
    p.last_avg = avg;
    if (p.need_clear) clear = true;
    if (clear) {
        p.need_clear = 0;
        // Triangles already queued must be drawn against the old depth, so both batches go out
        // before the clear quad is added.
        flush_flat_batch(GL_SITE_DEPTH_CLEAR);
        flush_tex_batch(GL_SITE_DEPTH_CLEAR);
        // far depth over the draw area (wide by 1024 either side), colour
        // writes off
        const GlDrawState& d = g_gld;
        // The area's right and bottom edges are inclusive, hence the extra 1: an area from 0 to
        // 319 gives a quad from -1024 to 1344. The sixth float of each vertex is the alpha -1,
        // which stays apart from the negative codes of far depths, as those lie below -65536.
        const float x0 = (float)(d.area_x1 - 1024), x1 = (float)(d.area_x2 + 1 + 1024);
        const float y0 = (float)d.area_y1, y1 = (float)(d.area_y2 + 1);
        const float q[2][18] = {{x0, y0, 0, 0, 0, -1.0f, x1, y0, 0, 0, 0, -1.0f, x0, y1, 0, 0, 0, -1.0f},
                                {x1, y0, 0, 0, 0, -1.0f, x0, y1, 0, 0, 0, -1.0f, x1, y1, 0, 0, 0, -1.0f}};
        gl_flat_add_triangle(q[0], -1, d.mask_set, 0, 2, 0);
        gl_flat_add_triangle(q[1], -1, d.mask_set, 0, 2, 0);
        // Flushed at once so that the far depth is in place before the coming triangle is tested.
        flush_flat_batch(GL_SITE_DEPTH_CLEAR);
        p.clears++;
        // A reason outside 0 to 4 is counted under 0, which keeps the index inside the array.
        p.clear_reason[p.need_reason < 0 || p.need_reason > 4 ? 0 : p.need_reason]++;
        if (FILE* f = pgxp_tri_log()) fputs("C\n", f);
    }
    p.tris++;
    p.used = 1;
}

void depth_apply_ex(int mode, int zbias_loc)
{
    if (mode == 1) {
        gl.Enable(GL_DEPTH_TEST);
        // The colour pass tests with the bias but writes no depth; otherwise biased values would
        // end up in the buffer. depth_restore_ex writes the true depth afterwards.
        gl.DepthMask(GL_FALSE);
        gl.DepthFunc(GL_LEQUAL);
        gl.Uniform1f(zbias_loc, pgxp_depth_tol());
    } else if (mode == 2) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthMask(GL_TRUE);
        // The quad must replace whatever depth is there, so the test always passes, and stencil is
        // off so that no pixel is masked out.
        gl.DepthFunc(GL_ALWAYS);
        gl.Disable(GL_STENCIL_TEST);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
}

// Mode 1 draws the same n vertices again, so the batch's program, vertex array and buffer must
// still be bound when this is called. It also relies on the GL_LEQUAL test that depth_apply_ex
// set.
void depth_restore_ex(int mode, int n, int zbias_loc, int semipass_loc)
{
    if (mode == 1) {
        // the unbiased depth of what the colour pass drew
        gl.Uniform1f(zbias_loc, 0.0f);
        if (semipass_loc >= 0) gl.Uniform1i(semipass_loc, 0);
        // Stencil and blend differ between batches, so their state is asked for and put back as
        // found.
        GLboolean stencil = GL_FALSE, blend = GL_FALSE;
        gl.GetBooleanv(GL_STENCIL_TEST, &stencil);
        gl.GetBooleanv(GL_BLEND, &blend);
        gl.Disable(GL_STENCIL_TEST);
        gl.Disable(GL_BLEND);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.DepthMask(GL_TRUE);
        gl.DrawArrays(GL_TRIANGLES, 0, n);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (stencil) gl.Enable(GL_STENCIL_TEST);
        if (blend) gl.Enable(GL_BLEND);
        gl.Disable(GL_DEPTH_TEST);
    } else if (mode == 2) {
        // Depth writes stay enabled after either mode; only the test is switched off.
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_DEPTH_TEST);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

// Mode 2 is a fixed half pixel, while mode 1 shrinks with the scale: the default of 1 at scale 4
// gives 0.25.
float pgxp_seam_width(int scale)
{
    GlPgxpState& p = g_glpx;
    if (scale <= 1) return 0.0f;
    if (p.seam == 2) return 0.5f;
    if (p.seam != 1) return 0.0f;
    if (p.seam_px < 0.0f) {
        const float v = switch_float(PSX_SW_PGXP_SEAM_PX, 1.0f);
        p.seam_px = v < 0.0f ? 0.0f : v;
    }
    return p.seam_px / (float)scale;
}

// Winding does not matter, because the sign of cross flips the normals outward. A zero width, a
// sliver or a near-zero edge returns 0 with the corners untouched and w unset, so the caller must
// not use w then.
int seam_expand(float* xs, float* ys, float width, float* w)
{
    if (width <= 0.0f) return 0;
    const float cross = (ys[2] - ys[0]) * (xs[1] - xs[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
    if (fabsf(cross) < 1e-4f) return 0;
    float nx[3], ny[3]; // outward normal of edge i: P_i to P_(i+1)
    const float m = cross > 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const float dx = xs[j] - xs[i], dy = ys[j] - ys[i];
        const float len = sqrtf(dx * dx + dy * dy);
        if (len < 1e-5f) return 0;
        nx[i] = m * -dy / len;
        ny[i] = m * dx / len;
    }
    float qx[3], qy[3];
    for (int k = 0; k < 3; k++) {
        const int a = (k + 2) % 3, b = k; // the edges into and out of corner k
        const float sx = nx[a] + nx[b], sy = ny[a] + ny[b];
        // d is 1 plus the cosine between the two edge normals, and sum / d moves the corner so
        // that both edges shift by exactly width. For corners (0,0), (4,0), (0,4) and width 0.5,
        // corner 0 has normals (-1,0) and (0,-1), d is 1 and the corner moves to (-0.5,-0.5).
        const float d = 1.0f + nx[a] * nx[b] + ny[a] * ny[b];
        float ox, oy;
        if (d >= 0.25f) {
            ox = sx / d, oy = sy / d;
        } else {
            // Sharp corners would shoot far out, so the offset keeps its direction but gets a
            // length of twice the width. Nearly opposite normals have no usable direction, and the
            // tiny sum is taken as it is.
            const float ls = sqrtf(sx * sx + sy * sy);
            ox = ls > 1e-6f ? sx * 2.0f / ls : sx;
            oy = ls > 1e-6f ? sy * 2.0f / ls : sy;
        }
        qx[k] = xs[k] + width * ox;
        qy[k] = ys[k] + width * oy;
    }
    // These are barycentric weights of each new corner, summing to 1 with some negative because
    // the corner lies outside. In the example above corner 0 gets 1.25, -0.125 and -0.125. They
    // need the old corners, so the copy back comes last.
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            w[k * 3 + i] =
                ((qy[k] - ys[i1]) * (xs[i2] - xs[i1]) - (qx[k] - xs[i1]) * (ys[i2] - ys[i1])) / cross;
        }
    memcpy(xs, qx, sizeof qx);
    memcpy(ys, qy, sizeof qy);
    g_glpx.seam_tris++;
    return 1;
}

namespace {

// n may be at most 3, the size of the local arrays. All inputs are read before any is overwritten,
// since each new corner mixes all three old ones.
void seam_attr_n(const float* w, float* attr, int stride, const float* q, int n)
{
    float in[3][3], out[3][3];
    for (int i = 0; i < 3; i++)
        for (int c = 0; c < n; c++) in[i][c] = attr[i * stride + c];
    for (int k = 0; k < 3; k++) {
        const float* l = w + k * 3;
        // With weights, the attribute times q is interpolated and then divided by the interpolated
        // q. Negative corner weights can bring that divisor to zero or below, in which case plain
        // linear mixing is used.
        const float dsum = q ? l[0] * q[0] + l[1] * q[1] + l[2] * q[2] : 0.0f;
        for (int c = 0; c < n; c++) {
            if (q && dsum > 1e-12f)
                out[k][c] = (l[0] * q[0] * in[0][c] + l[1] * q[1] * in[1][c] + l[2] * q[2] * in[2][c]) / dsum;
            else
                out[k][c] = l[0] * in[0][c] + l[1] * in[1][c] + l[2] * in[2][c];
        }
    }
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < n; c++) attr[k * stride + c] = out[k][c];
}

} // namespace

void seam_attr(const float* w, float* attr, int stride, const float* q) { seam_attr_n(w, attr, stride, q, 3); }

void seam_sz(const float* w, float* z)
{
    // A triangle whose depths all fit 65535 stays within that range after expansion, so its
    // corners do not slip into the far form of the alpha codes.
    const float zmax = fmaxf(z[0], fmaxf(z[1], z[2])) > 65535.0f ? 2147483648.0f : 65535.0f;
    float out[3];
    for (int k = 0; k < 3; k++) {
        const float* l = w + k * 3;
        // Depth is linear in 1/z on screen: depths 1000, 1000, 2000 with weights 1.25, -0.125,
        // -0.125 give about 941. When the sum is not clearly positive the corner keeps its old
        // depth.
        const float s = l[0] / z[0] + l[1] / z[1] + l[2] / z[2];
        float v = s > 1e-9f ? 1.0f / s : z[k];
        out[k] = v < 1.0f ? 1.0f : v > zmax ? zmax : v;
    }
    memcpy(z, out, sizeof out);
}

namespace {

// The lowest three mantissa bits carry flags, so low must be 0 to 7. At a depth of 70000 this
// shifts the value by less than 1/16.
float far_code(float sz, uint32_t low)
{
    float v = sz + 2.0f;
    uint32_t bits;
    memcpy(&bits, &v, 4);
    bits = (bits & ~7u) | low;
    memcpy(&v, &bits, 4);
    return v;
}

} // namespace

float pgxp_geo_alpha(float sz, int cp, int mask, int dither, float s)
{
    if (sz <= 0.0f) return s;
    // Depth 1000 with cp 1 and s 1 gives 2 * 66536 + 1 = 133073. The depth part peaks at 262142,
    // so the 262144 that marks dither in s can still be told apart.
    if (sz <= 65535.0f) return 2.0f * (floorf(sz + 0.5f) + 65536.0f * (float)cp) + s;
    return -far_code(sz, (uint32_t)(dither ? 4 : 0) | (uint32_t)(cp ? 2 : 0) | (uint32_t)(mask ? 1 : 0));
}

float pgxp_tex_alpha(float sz, int cp)
{
    // The signs are opposite to the untextured codes: near depths are negative (1000 gives -1000,
    // or -66536 with cp) and far ones positive.
    if (sz <= 0.0f) return 1.0f;
    if (sz <= 65535.0f) return -(floorf(sz + 0.5f) + 65536.0f * (float)cp);
    return far_code(sz, cp ? 2u : 0u);
}

FILE* pgxp_tri_log(void)
{
    GlPgxpState& p = g_glpx;
    if (!p.log_path_read) {
        p.log_path_read = 1;
        const char* v = psx_switch_text(PSX_SW_PGXP_TRI_LOG);
        if (v) {
            strncpy(p.log_path, v, sizeof p.log_path - 1);
            p.log_path[sizeof p.log_path - 1] = 0;
        }
    }
    if (!p.log_path[0]) return nullptr;
    char on[420];
    // The marker file is probed on every call, so tracing can be switched while the program runs.
    // Removing it closes the log, and append mode keeps the earlier lines when it returns.
    snprintf(on, sizeof on, "%s.on", p.log_path);
    FILE* probe = fopen(on, "r");
    if (!probe) {
        if (p.log) fclose(p.log);
        p.log = nullptr;
        return nullptr;
    }
    fclose(probe);
    if (!p.log) p.log = fopen(p.log_path, "a");
    return p.log;
}

// Without valid precise positions the vertices stay as the caller built them. The arrays are
// worked on as copies, so the shared record still holds the original values afterwards.
int pgxp_prepare_triangle(float* v, int stride, int col, int uv, int semi, int scale)
{
    GlPgxpState& p = g_glpx;
    const int mode = pgxp_tri_depth_mode(semi);
    // Runs before the caller can batch this triangle, because a clear flushes the batches.
    if (mode == 1) depth_before_tri();
    if (p.pc_valid) {
        float xs[3] = {p.pc_x[0], p.pc_x[1], p.pc_x[2]}, ys[3] = {p.pc_y[0], p.pc_y[1], p.pc_y[2]};
        float z[3] = {p.pz[0], p.pz[1], p.pz[2]};
        float w[9];
        // Mode 1 guarantees positive depths, so the divisions by z below cannot hit zero.
        if (mode == 1 && p.seam && seam_expand(xs, ys, pgxp_seam_width(scale), w)) {
            const float inv_z[3] = {1.0f / z[0], 1.0f / z[1], 1.0f / z[2]};
            // Colour uses the texture's weights when there are any, else 1/z, and mixes linearly
            // when cpersp is off.
            const float* cq = !p.cpersp ? nullptr : (uv >= 0 && p.pq_valid) ? p.pq : inv_z;
            seam_attr(w, v + col, stride, cq);
            if (uv >= 0) seam_attr_n(w, v + uv, stride, p.pq_valid ? p.pq : nullptr, 2);
            seam_sz(w, z);
        }
        for (int i = 0; i < 3; i++) {
            v[i * stride] = xs[i];
            v[i * stride + 1] = ys[i];
        }
        // Depth codes are written in mode 0 as well, whenever depths are valid.
        if (p.pz_valid) {
            for (int i = 0; i < 3; i++) {
                float* a = v + i * stride + col + 3;
                if (uv >= 0) {
                    *a = pgxp_tex_alpha(z[i], p.cpersp && !p.pq_valid);
                } else {
                    // the untextured code holds the mask bit and dither flag
                    const float s = *a;
                    // s is the mask bit plus 262144 when dithering, so 262145 splits into dither 1
                    // and mask 1.
                    const int dither = s >= 262144.0f;
                    *a = pgxp_geo_alpha(z[i], p.cpersp, (int)(s - (dither ? 262144.0f : 0.0f)), dither, s);
                }
            }
        }
    }
    if (FILE* f = pgxp_tri_log()) {
        fprintf(f, "%c %d %d %d", uv >= 0 ? 'T' : 'G', mode, semi, p.pz_valid);
        // Positions are the final, possibly widened ones, while the depths are those handed over
        // before expansion.
        for (int i = 0; i < 3; i++)
            fprintf(f, " %.3f %.3f %.1f", v[i * stride], v[i * stride + 1], p.pz_valid ? p.pz[i] : 0.0f);
        const GlDrawState& d = g_gld;
        fprintf(f, " area %d %d %d %d\n", d.area_x1, d.area_y1, d.area_x2, d.area_y2);
    }
    return mode;
}
