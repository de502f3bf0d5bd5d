// Bloom-source marks in stencil bit 1 (see gl_post_marks.h).
#include "gpu/gl_post_marks.h"

#include "gpu/gl_api.h"
#include "gpu/gl_post.h"
#include "gpu/gl_state.h"

namespace {

// One stencil-only draw writing ref's bit 1 where the fragment rule keeps
// a fragment; colour and depth untouched.
void mark_draw(int n, unsigned primitive, int ref, int bcls_loc, int bcls)
{
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(2);
    gl.StencilFunc(GL_ALWAYS, ref, 2);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.Uniform1i(bcls_loc, bcls);
    gl.DrawArrays(primitive, 0, n);
    gl.Uniform1i(bcls_loc, 0);
    gl.StencilMask(1);
    gl.DepthMask(GL_TRUE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace

void gl_post_marks_flat(int n, int semi, int b3d, int lines)
{
    if (!g_glpost.bcls_on || n <= 0) return;
    const GlPrograms& p = g_glr.p;
    const unsigned prim = lines ? GL_LINES : GL_TRIANGLES;
    const bool opaque = semi < 0;
    if (opaque && !b3d) {
        gl.Uniform1i(p.geo_uBadd, 0);
        mark_draw(n, prim, 0, p.geo_uBcls, 2);
        if (!lines) return;
    }
    // additive modes mark everything they draw; others only 3D fragments
    gl.Uniform1i(p.geo_uBadd, semi == 1 || semi == 3 ? 1 : 0);
    mark_draw(n, prim, 2, p.geo_uBcls, 1);
    gl.Uniform1i(p.geo_uBadd, 0);
}

void gl_post_marks_tex(int n, int semi, int b3d)
{
    if (!g_glpost.bcls_on || n <= 0) return;
    const GlPrograms& p = g_glr.p;
    gl.Uniform1i(p.uSemipass, 0);
    if (!semi && !b3d)
        mark_draw(n, GL_TRIANGLES, 0, p.tex_uBcls, 2);
    else
        mark_draw(n, GL_TRIANGLES, 2, p.tex_uBcls, 1);
}
