// The mask and depth maps of the post-effect chains (see gl_post_maps.h).
#include "gpu/gl_post_maps.h"

#include <math.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_post.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_state.h"

namespace {

// Turns the stencil marks and the depth of a presented surface into two output-sized textures that
// the effect chains can sample. postfx_note_source records the surface region first;
// gl_post_prepare_mask and gl_post_prepare_depth then copy the surface's buffer into a slot
// texture and draw the noted region of that slot, flipped, into the map. A second slot for the
// centre region is painted over its own span of columns. Regions, slots, maps and their ok flags
// live in g_glpost between calls, so a call without remap can return the previous map.
const char* const kTriangleVs =
    "#version 330\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "  gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);\n"
    "}\n";

const char* const kMaskFs =
    "#version 330\n"
    "uniform float u_v;\n"
    "out vec4 o;\n"
    "void main() { o = vec4(u_v); }\n";

// The source rectangle u_src (x0, y0, x1, y1; rows top first) scaled onto
// the columns u_dst.x .. u_dst.x + u_dst.y of a map u_dst.z rows high,
// rows flipped, by nearest texel.
#define PFX_MAP_FETCH                                                              \
    "uniform sampler2D u_tex;\n"                                                   \
    "uniform vec4 u_src;\n"                                                        \
    "uniform vec4 u_dst;\n"                                                        \
    "out vec4 o;\n"                                                                \
    "float fetch() {\n"                                                            \
    "  vec2 f = gl_FragCoord.xy;\n"                                                \
    "  float sx = u_src.x + floor((f.x - u_dst.x) * (u_src.z - u_src.x) / u_dst.y);\n" \
    "  float sy = u_src.y + floor((u_dst.z - f.y) * (u_src.w - u_src.y) / u_dst.z);\n" \
    "  return texelFetch(u_tex, ivec2(int(sx), int(sy)), 0).r;\n"                  \
    "}\n"

const char* const kMaskMapFs = "#version 330\n" PFX_MAP_FETCH "void main() { o = vec4(fetch()); }\n";

// Undoes a depth of the form d = z / (z + 256): d = 0.75 gives 256 / 0.25 - 256 = 768. Depths at 1
// or within a hair of 0.5 come out as z 0 instead of going through the formula.
const char* const kDepthMapFs =
    "#version 330\n" PFX_MAP_FETCH
    "void main() {\n"
    "  float d = fetch();\n"
    "  float z = (d >= 0.999999 || abs(d - 0.5) <= 0.000001) ? 0.0 : 256.0 / max(1.0 - d, 0.000001) - 256.0;\n"
    "  o = vec4(z, 0.0, 0.0, 1.0);\n"
    "}\n";

// Uniform locations, which belong to one linked program each; build_progs looks them up again on
// every successful call, so they stay right when the programs are rebuilt.
struct MapProgs {
    int mask_v = -1, mask_src = -1, mask_dst = -1, mask_tex = -1, depth_src = -1, depth_dst = -1, depth_tex = -1;
} s_loc;

// Acts on whatever texture is bound to the active unit. The filter has to be set because GL's
// default minifying filter expects mipmaps, and these textures have level 0 alone, so they would
// sample as incomplete.
void tex_params(bool nearest)
{
    const GLint f = nearest ? GL_NEAREST : GL_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), one triangle that covers the whole
// viewport. The position comes from gl_VertexID, so no vertex buffer is read, but a core context
// still needs a vertex array bound.
void draw_triangle()
{
    gl.BindVertexArray(g_glr.present_vao);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
}

// Slot index's R8 copy of the surface, its framebuffer sharing the
// surface's depth-stencil so the marks are visible; 1 where marked.
void surf_mask(int index, const GlPostSource& s)
{
    GlPostSlot& sl = g_glpost.smask[index];
    // The slot is tied to one renderbuffer name and size; a change in either reallocates the
    // texture and attaches the new buffer.
    if (sl.rb != s.rb || sl.w != s.tw || sl.h != s.th || !sl.tex) {
        pfx_tex_alloc(&sl.tex, s.tw, s.th, -1, 1);
        if (!sl.fbo) gl.GenFramebuffers(1, &sl.fbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, sl.fbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sl.tex, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.rb);
        sl.rb = s.rb;
        sl.w = s.tw;
        sl.h = s.th;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, sl.fbo);
    // The viewport limits both draws to the noted region. Texels outside it keep old values, which
    // does no harm because map_into reads inside the same region.
    gl.Viewport(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
    gl.UseProgram(g_glpost.mask_prog);
    // The first draw writes 0 over the region, wiping the marks of the previous present; the
    // second writes 1 where the stencil test passes.
    gl.Uniform1f(s_loc.mask_v, 0.0f);
    draw_triangle();
    gl.Enable(GL_STENCIL_TEST);
    // The stencil buffer is the surface's own, so writes are masked off and the marks survive
    // being read.
    gl.StencilMask(0);
    // Compares bit 1 alone: a stencil value of 3 passes (3 & 2 = 2), a value of 1 does not,
    // whatever bit 0 holds.
    gl.StencilFunc(GL_EQUAL, 2, 2);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.Uniform1f(s_loc.mask_v, 1.0f);
    draw_triangle();
    // The write mask also limits stencil clears, so it must not stay at 0.
    gl.StencilMask(0xFF);
    gl.Disable(GL_STENCIL_TEST);
}

// Slot index's depth copy of the surface.
void surf_depth(int index, const GlPostSource& s)
{
    GlPostSlot& sl = g_glpost.sdepth[index];
    if (sl.rb != s.rb || sl.w != s.tw || sl.h != s.th || !sl.tex) {
        if (!sl.tex) gl.GenTextures(1, &sl.tex);
        gl.BindTexture(GL_TEXTURE_2D, sl.tex);
        // A renderbuffer cannot be sampled, hence this texture copy. A depth blit requires the
        // same depth-stencil format on both sides, so this format has to match the surface's.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, s.tw, s.th, 0, GL_DEPTH_STENCIL,
                      GL_UNSIGNED_INT_24_8, nullptr);
        tex_params(true);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        if (!sl.fbo) gl.GenFramebuffers(1, &sl.fbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, sl.fbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, sl.tex, 0);
        sl.rb = s.rb;
        sl.w = s.tw;
        sl.h = s.th;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, sl.fbo);
    // Copies the full surface, not just the region, so region coordinates address the same texels
    // in the copy. Depth blits accept no filter but GL_NEAREST.
    gl.BlitFramebuffer(0, 0, s.tw, s.th, 0, 0, s.tw, s.th, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

// Draws region s of a slot texture into columns x0 to x1 of a map h rows high, leaving other
// columns alone. Source rows run top first and GL rows bottom first, so the shader flips them:
// with h = 480 the bottom row (y 0.5) reads the region's last rows.
void map_into(unsigned fbo, unsigned prog, int loc_tex, int loc_src, int loc_dst, unsigned slot_tex,
              const GlPostSource& s, int x0, int x1, int h)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.Viewport(x0, 0, x1 - x0, h);
    gl.UseProgram(prog);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, slot_tex);
    gl.Uniform1i(loc_tex, 0);
    gl.Uniform4f(loc_src, (float)s.x0, (float)s.y0, (float)s.x1, (float)s.y1);
    // gl_FragCoord counts from the framebuffer's corner, not the viewport's, so the shader needs
    // x0 to subtract; the fourth component is unused.
    gl.Uniform4f(loc_dst, (float)x0, (float)(x1 - x0), (float)h, 0.0f);
    draw_triangle();
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Builds what is missing and keeps the rest. One failed program sets mask_failed, which turns off
// both the mask and the depth map and stops a new compile attempt on every present.
bool build_progs()
{
    GlPost& g = g_glpost;
    if (g.mask_failed) return false;
    if (!g.mask_prog) g.mask_prog = build_program(kTriangleVs, kMaskFs);
    if (!g.mask_map_prog) g.mask_map_prog = build_program(kTriangleVs, kMaskMapFs);
    if (!g.depth_map_prog) g.depth_map_prog = build_program(kTriangleVs, kDepthMapFs);
    if (!g.mask_prog || !g.mask_map_prog || !g.depth_map_prog) {
        g.mask_failed = 1;
        return false;
    }
    s_loc.mask_v = gl.GetUniformLocation(g.mask_prog, "u_v");
    s_loc.mask_tex = gl.GetUniformLocation(g.mask_map_prog, "u_tex");
    s_loc.mask_src = gl.GetUniformLocation(g.mask_map_prog, "u_src");
    s_loc.mask_dst = gl.GetUniformLocation(g.mask_map_prog, "u_dst");
    s_loc.depth_tex = gl.GetUniformLocation(g.depth_map_prog, "u_tex");
    s_loc.depth_src = gl.GetUniformLocation(g.depth_map_prog, "u_src");
    s_loc.depth_dst = gl.GetUniformLocation(g.depth_map_prog, "u_dst");
    return true;
}

// Returns early when the size is unchanged, leaving the map and its ok flag intact. A new
// allocation has undefined contents, so ok drops to 0 until a remap fills it.
void size_map(unsigned* tex, unsigned* fbo, int* mw, int* mh, int* ok, int W, int H, bool depth)
{
    if (*tex && *mw == W && *mh == H) return;
    if (depth) {
        if (!*tex) gl.GenTextures(1, tex);
        gl.BindTexture(GL_TEXTURE_2D, *tex);
        // Float storage because screen z runs far beyond 1, where a normalised format would clamp
        // it.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R32F, W, H, 0, GL_RED, GL_FLOAT, nullptr);
        tex_params(true);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    } else {
        pfx_tex_alloc(tex, W, H, -1, 1);
    }
    if (!*fbo) gl.GenFramebuffers(1, fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *tex, 0);
    *mw = W;
    *mh = H;
    *ok = 0;
}

// Scales the centre's fractions of the width to columns: 0.125 and 0.875 of 1280 give 160 and
// 1120. False when no centre is noted or the span rounds to nothing.
bool centre_span(int W, int* x0, int* x1)
{
    const GlPost& g = g_glpost;
    if (!g.ctr.valid) return false;
    *x0 = (int)lrintf(g.ctr_x0 * (float)W);
    *x1 = (int)lrintf(g.ctr_x1 * (float)W);
    return *x0 < *x1;
}

} // namespace

// An existing texture name is kept and its storage replaced, losing the contents. Leaves the
// active unit with no 2D texture bound.
void pfx_tex_alloc(unsigned* tex, int w, int h, int format, int nearest)
{
    if (!*tex) gl.GenTextures(1, tex);
    gl.BindTexture(GL_TEXTURE_2D, *tex);
    if (format == 1)
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    else if (format == -2)
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R16F, w, h, 0, GL_RED, GL_FLOAT, nullptr);
    else if (format == -1)
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    else
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    tex_params(nearest != 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Rounds the two edges rather than the size, so rectangles that touch in units still touch in
// pixels. With tw 4096 and units_w 1024, x 100 and w 320 give 400 and 1680. The units must not be
// 0.
void pfx_rect_px(int tw, int th, int units_w, int units_h, int x, int y, int w, int h, int rect[4])
{
    rect[0] = (int)lrint((double)x * tw / units_w);
    rect[1] = (int)lrint((double)y * th / units_h);
    rect[2] = (int)lrint((double)(x + w) * tw / units_w);
    rect[3] = (int)lrint((double)(y + h) * th / units_h);
}

void postfx_note_source(unsigned fbo, unsigned tex, int units_w, int units_h, int x, int y, int w, int h)
{
    GlPost& g = g_glpost;
    // Cleared before the checks so that an early return cannot leave an older region in force. The
    // centre is cleared too, so it has to be noted after this call.
    g.src.valid = g.ctr.valid = 0;
    if (!(g.bcls_on || g.depth_on) || !fbo || !tex || units_w <= 0 || units_h <= 0) return;
    // only the internal-scale surface is known to carry a depth-stencil
    // buffer the draws mark
    if (fbo != g_glr.hr_fbo || !g_glr.hr_rb) return;
    GlPostSource& s = g.src;
    s.fbo = fbo;
    s.rb = g_glr.hr_rb;
    // The surface is 1024 x 512 units times the allocated scale: a scale of 4 gives 4096 x 2048
    // pixels.
    s.tw = 1024 * g_glr.hr_alloc;
    s.th = 512 * g_glr.hr_alloc;
    int r[4];
    pfx_rect_px(s.tw, s.th, units_w, units_h, x, y, w, h, r);
    s.x0 = r[0], s.y0 = r[1], s.x1 = r[2], s.y1 = r[3];
    // A rectangle that is empty or rounds to no pixels counts as no source.
    s.valid = s.x1 > s.x0 && s.y1 > s.y0;
}

bool gl_post_prepare_mask(int remap, int W, int H)
{
    GlPost& g = g_glpost;
    if (!build_progs()) return false;
    size_map(&g.mask_tex, &g.mask_fbo, &g.mask_w, &g.mask_h, &g.mask_ok, W, H, false);
    // Without remap or a noted source the map is left as it is, and mask_ok decides whether it can
    // still be read.
    if (remap && g.src.valid) {
        surf_mask(0, g.src);
        if (g.ctr.valid) surf_mask(1, g.ctr);
        map_into(g.mask_fbo, g.mask_map_prog, s_loc.mask_tex, s_loc.mask_src, s_loc.mask_dst, g.smask[0].tex,
                 g.src, 0, W, H);
        int x0, x1;
        // Must follow the full-width draw, which would otherwise overwrite the centre columns.
        // centre_span is false without a valid centre, so a stale second slot is never read.
        if (centre_span(W, &x0, &x1))
            map_into(g.mask_fbo, g.mask_map_prog, s_loc.mask_tex, s_loc.mask_src, s_loc.mask_dst, g.smask[1].tex,
                     g.ctr, x0, x1, H);
        g.mask_ok = 1;
    }
    // Vertex array, program and framebuffer go back to 0, but the viewport stays as the last draw
    // set it.
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return g.mask_ok != 0;
}

// Same steps as the mask, with depth_ok as its own flag, so one map can be valid while the other
// is not.
bool gl_post_prepare_depth(int remap, int W, int H)
{
    GlPost& g = g_glpost;
    if (!build_progs()) return false;
    size_map(&g.depth_tex, &g.depth_fbo, &g.depth_w, &g.depth_h, &g.depth_ok, W, H, true);
    if (remap && g.src.valid) {
        // The copy has to be taken before map_into samples the slot.
        surf_depth(0, g.src);
        if (g.ctr.valid) surf_depth(1, g.ctr);
        map_into(g.depth_fbo, g.depth_map_prog, s_loc.depth_tex, s_loc.depth_src, s_loc.depth_dst,
                 g.sdepth[0].tex, g.src, 0, W, H);
        int x0, x1;
        if (centre_span(W, &x0, &x1))
            map_into(g.depth_fbo, g.depth_map_prog, s_loc.depth_tex, s_loc.depth_src, s_loc.depth_dst,
                     g.sdepth[1].tex, g.ctr, x0, x1, H);
        g.depth_ok = 1;
    }
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return g.depth_ok != 0;
}
