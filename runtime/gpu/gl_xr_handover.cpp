// What a VR runtime's frame end is handed by the OpenGL renderer: the copy
// of an eye image of the published stereo pair (with the overlay surfaces
// a mod registered drawn into it first) and the copy of the window's
// picture into a runtime texture, both either a blit or a draw through a
// colour program that applies the presentation gamma and sRGB decoding.
// No runtime is built in here, so only tests and a runtime-enabled build
// call them; they leave the GL state as they found it.
#include "gpu/gl_xr_handover.h"

#include <math.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_present.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_shaders.h"
#include "gpu/gl_state.h"
#include "gpu/gl_stereo.h"
#include "gpu/vr_openxr.h"

#ifndef GL_SRGB8_ALPHA8
#define GL_SRGB8_ALPHA8 0x8C43
#endif
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif

namespace {

// GL names made on first use, with 0 meaning not made yet. The native size records the storage
// behind native_tex, so it is allocated again only when the window picture changes size.
struct XrObjects {
    unsigned color_prog, surface_prog, surface_vao, surface_vbo, surface_tex[2], native_tex;
    int native_w, native_h;
};
XrObjects s_xr;

// uv = mix(rect.xy, rect.zw, p) with p measured from the viewport's top
// left, so (0, 1, 1, 0) keeps GL's row order and (0, 0, 1, 1) turns it.
const char* const kColorVs = "#version 330 core\n" R"(
uniform vec4 u_uv_rect;
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
    vec2 q = vec2(p.x, 1.0 - p.y);
    v_uv = mix(u_uv_rect.xy, u_uv_rect.zw, q);
}
)";
// Gamma comes first, on the encoded value, and the sRGB decode second. With gamma 1 and u_linear
// set, 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214; values up to 0.04045 take the
// straight segment instead.
const char* const kColorFs = "#version 330 core\n" R"(
uniform sampler2D u_tex;
uniform float u_gamma;
uniform int u_linear;
in vec2 v_uv;
out vec4 o;
void main() {
    vec4 c = texture(u_tex, v_uv);
    vec3 rgb = c.rgb;
    if (u_gamma != 1.0) rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / u_gamma));
    if (u_linear != 0) {
        vec3 lo = rgb / 12.92;
        vec3 hi = pow((rgb + 0.055) / 1.055, vec3(2.4));
        rgb = mix(hi, lo, vec3(lessThanEqual(rgb, vec3(0.04045))));
    }
    o = vec4(rgb, c.a);
}
)";
// eye images are stored upside down: y is turned here
const char* const kSurfaceVs = "#version 330 core\n" R"(
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
    gl_Position = vec4(a_pos.x, -a_pos.y, a_pos.z, a_pos.w);
    v_uv = a_uv;
}
)";
// Applies no gamma or decoding: the surface is drawn into the eye image, and the later copy of
// that image treats both alike.
const char* const kSurfaceFs = "#version 330 core\n" R"(
uniform sampler2D u_tex;
in vec2 v_uv;
out vec4 o;
void main() { o = texture(u_tex, v_uv); }
)";

// Rotates v by the quaternion q, stored x, y, z, w and of unit length. A quarter turn about y, (0,
// 0.7071, 0, 0.7071), takes (1, 0, 0) to (0, 0, -1).
void rotate(const float q[4], const double v[3], double out[3])
{
    // v' = v + 2w (q x v) + 2 q x (q x v)
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double t[3] = {2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])};
    out[0] = v[0] + w * t[0] + (y * t[2] - z * t[1]);
    out[1] = v[1] + w * t[1] + (z * t[0] - x * t[2]);
    out[2] = v[2] + w * t[2] + (x * t[1] - y * t[0]);
}

// Reads one integer of GL state, so it suits single-valued queries only; the viewport and colour
// mask need arrays and are read directly.
GLint bound(GLenum what)
{
    GLint v = 0;
    gl.GetIntegerv(what, &v);
    return v;
}

bool enabled(GLenum cap)
{
    GLboolean b = GL_FALSE;
    gl.GetBooleanv(cap, &b);
    return b == GL_TRUE;
}

void set_enabled(GLenum cap, bool on)
{
    if (on)
        gl.Enable(cap);
    else
        gl.Disable(cap);
}

// A draw framebuffer over the target texture; 0 when it is not complete.
unsigned target_fbo(unsigned tex)
{
    // On success the new framebuffer stays bound for drawing, and the caller must delete it. On
    // failure the draw binding is left at 0, so callers restore their own binding either way.
    unsigned fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    if (gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &fbo);
        return 0;
    }
    return fbo;
}

} // namespace

// Fills six vertices of clip position x, y, z, w and texture u, v. Returns 0, with out possibly
// half filled, when the surface cannot be shown from this eye.
int gl_xr_surface_vertices(const PsxOpenXrEyeSurface& s, const GlXrEye& eye, const float mid[3], float out[6][6])
{
    // The angles are in radians in the order left, right, up, down, measured from the view axis,
    // so left and down are normally negative.
    const double tL = tan(eye.fov[0]), tR = tan(eye.fov[1]), tU = tan(eye.fov[2]), tD = tan(eye.fov[3]);
    // Written as negated comparisons so that NaN angles are refused along with an empty or
    // inverted field of view.
    if (!(tR > tL) || !(tU > tD)) return 0;
    // Two triangles sharing the diagonal from (0, 0) to (1, 1). The same numbers serve as texture
    // coordinates, so v = 0 is the surface's lower edge.
    static const float kCorner[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    double r[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    // Bit 0 makes the surface turn towards the viewer; its own orientation is then not used.
    const bool face = (s.flag & 1) != 0;
    if (face) {
        const double d[3] = {mid[0] - s.position[0], mid[1] - s.position[1], mid[2] - s.position[2]};
        const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Closer than 2 cm (0.02 squared is 4e-4) the direction to the viewer is not usable, and
        // the division by the length below could blow up.
        if (!isfinite(len2) || len2 < 4e-4) return 0;
        const double len = sqrt(len2);
        const double n[3] = {d[0] / len, d[1] / len, d[2] / len};
        const double h = sqrt(n[0] * n[0] + n[2] * n[2]);
        // The right axis is world up crossed with the normal, which keeps the surface level. With
        // the viewer straight above or below, that product vanishes and the default (1, 0, 0)
        // stays.
        if (h > 1e-4) r[0] = n[2] / h, r[1] = 0, r[2] = -n[0] / h;
        // Up is normal cross right: for a normal of (0, 0, 1) right is (1, 0, 0) and up is (0, 1,
        // 0).
        up[0] = n[1] * r[2] - n[2] * r[1];
        up[1] = n[2] * r[0] - n[0] * r[2];
        up[2] = n[0] * r[1] - n[1] * r[0];
    }
    // The conjugate of a unit quaternion is its inverse, so rotating by it takes world directions
    // into the eye's frame.
    const float inv[4] = {-eye.orientation[0], -eye.orientation[1], -eye.orientation[2], eye.orientation[3]};
    for (int i = 0; i < 6; i++) {
        // Centres the surface on its position: a scale of 1.6 puts the corners at -0.8 and 0.8.
        const double a = (kCorner[i][0] - 0.5) * s.scale[0], b = (kCorner[i][1] - 0.5) * s.scale[1];
        double world[3];
        if (face) {
            for (int k = 0; k < 3; k++) world[k] = s.position[k] + a * r[k] + b * up[k];
        } else {
            const double local[3] = {a, b, 0};
            rotate(s.orientation, local, world);
            for (int k = 0; k < 3; k++) world[k] += s.position[k];
        }
        const double rel[3] = {world[0] - eye.position[0], world[1] - eye.position[1], world[2] - eye.position[2]};
        double e[3];
        rotate(inv, rel, e);
        // The eye looks along -z. One corner behind it, or less than 2 cm in front, rejects the
        // whole surface, so a kept one has w of more than 0.02 at each corner.
        if (!isfinite(e[2]) || e[2] >= -0.02) return 0;
        // Off-centre projection before the divide by w. With tangents -1 and 0.5, a point at x =
        // 1, z = -2 lies on the right edge: (2 + 1) / 1.5 = 2, and 2 / 2 = 1.
        out[i][0] = (float)((2 * e[0] + (tR + tL) * e[2]) / (tR - tL));
        out[i][1] = (float)((2 * e[1] + (tU + tD) * e[2]) / (tU - tD));
        // Depth testing is off for these draws, so a constant z is enough.
        out[i][2] = 0.0f;
        // The distance goes into w, which also makes the texture coordinates perspective-correct
        // on tilted surfaces.
        out[i][3] = (float)-e[2];
        out[i][4] = kCorner[i][0];
        out[i][5] = kCorner[i][1];
    }
    return 1;
}

// Fills a w by h viewport of the bound draw framebuffer with tex and puts back the state it
// changes. Returns 0 without drawing when the program or the vertex array is not there.
int gl_xr_color_draw(unsigned tex, int w, int h, int flip, float gamma, int linear)
{
    if (!s_xr.color_prog) s_xr.color_prog = build_program(kColorVs, kColorFs);
    if (!s_xr.color_prog || !g_glr.present_vao) return 0;
    const GLint prog = bound(GL_CURRENT_PROGRAM), vao = bound(GL_VERTEX_ARRAY_BINDING), unit = bound(GL_ACTIVE_TEXTURE);
    GLint vp[4];
    gl.GetIntegerv(GL_VIEWPORT, vp);
    GLboolean mask[4];
    gl.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    gl.ActiveTexture(GL_TEXTURE0);
    // Texture bindings belong to a unit, so this is read only after unit 0 is active. On the way
    // out the texture is bound again before the caller's unit is selected.
    const GLint tex0 = bound(GL_TEXTURE_BINDING_2D);
    // Scissoring and sRGB writes are not in this list; copy_into_target() has turned them off
    // around the call.
    const GLenum caps[4] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE};
    bool was[4];
    for (int i = 0; i < 4; i++) {
        was[i] = enabled(caps[i]);
        gl.Disable(caps[i]);
    }
    gl.BindTexture(GL_TEXTURE_2D, tex);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Viewport(0, 0, w, h);
    const unsigned p = s_xr.color_prog;
    gl.UseProgram(p);
    gl.Uniform1i(gl.GetUniformLocation(p, "u_tex"), 0);
    gl.Uniform1i(gl.GetUniformLocation(p, "u_linear"), linear ? 1 : 0);
    gl.Uniform1f(gl.GetUniformLocation(p, "u_gamma"), gamma);
    // Eye images are stored upside down and ask for the flip; the window picture is drawn with
    // flip 0 and keeps GL's row order.
    if (flip)
        gl.Uniform4f(gl.GetUniformLocation(p, "u_uv_rect"), 0, 0, 1, 1);
    else
        gl.Uniform4f(gl.GetUniformLocation(p, "u_uv_rect"), 0, 1, 1, 0);
    gl.BindVertexArray(g_glr.present_vao);
    // One oversized triangle: ids 0, 1 and 2 give (0, 0), (2, 0) and (0, 2) in viewport units,
    // which covers the whole square without a diagonal seam.
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    // the renderer's own textures sample nearest
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The filters act on whichever texture is bound, so they are reset before the caller's texture
    // returns.
    gl.BindTexture(GL_TEXTURE_2D, (GLuint)tex0);
    for (int i = 0; i < 4; i++) set_enabled(caps[i], was[i]);
    gl.ColorMask(mask[0], mask[1], mask[2], mask[3]);
    gl.Viewport(vp[0], vp[1], vp[2], vp[3]);
    gl.BindVertexArray((GLuint)vao);
    gl.UseProgram((GLuint)prog);
    gl.ActiveTexture((GLenum)unit);
    return 1;
}

// Draws the registered surfaces over one eye of the published pair. Having none to draw counts as
// success; 0 means that the program could not be built.
int gl_xr_surface_draw(int eye)
{
    PsxOpenXrEyeSurface surf[2];
    int n = 0;
    for (uint32_t i = 0; i < 2; i++)
        if (psx_openxr_surface_get(i, &surf[n])) n++;
    if (n == 0) return 1;
    PsxOpenXrStats st;
    memset(&st, 0, sizeof st);
    psx_openxr_stats(&st);
    const GlStereoPair& pair = g_gls.pair[g_gls.current];
    const GlStereoEye& target = pair.eye[eye & 1];
    GlXrEye view{};
    memcpy(view.position, st.eye_pose[eye & 1].position_m, sizeof view.position);
    memcpy(view.orientation, st.eye_pose[eye & 1].orientation_xyzw, sizeof view.orientation);
    memcpy(view.fov, st.fov_lrud[eye & 1], sizeof view.fov);
    float mid[3];
    // Turning surfaces face the midpoint between the eyes, so both eyes see one and the same
    // orientation. Facing each eye separately would give the two images different geometry.
    for (int k = 0; k < 3; k++) mid[k] = 0.5f * (st.eye_pose[0].position_m[k] + st.eye_pose[1].position_m[k]);

    const GLint prog = bound(GL_CURRENT_PROGRAM), vao = bound(GL_VERTEX_ARRAY_BINDING),
                buf = bound(GL_ARRAY_BUFFER_BINDING), unit = bound(GL_ACTIVE_TEXTURE),
                draw = bound(GL_DRAW_FRAMEBUFFER_BINDING), unpack = bound(GL_PIXEL_UNPACK_BUFFER_BINDING),
                align = bound(GL_UNPACK_ALIGNMENT), row = bound(GL_UNPACK_ROW_LENGTH),
                skip_px = bound(GL_UNPACK_SKIP_PIXELS), skip_rows = bound(GL_UNPACK_SKIP_ROWS),
                src_rgb = bound(GL_BLEND_SRC_RGB), dst_rgb = bound(GL_BLEND_DST_RGB),
                src_a = bound(GL_BLEND_SRC_ALPHA), dst_a = bound(GL_BLEND_DST_ALPHA),
                eq_rgb = bound(GL_BLEND_EQUATION_RGB), eq_a = bound(GL_BLEND_EQUATION_ALPHA);
    GLint vp[4];
    gl.GetIntegerv(GL_VIEWPORT, vp);
    GLboolean mask[4];
    gl.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    gl.ActiveTexture(GL_TEXTURE0);
    const GLint tex0 = bound(GL_TEXTURE_BINDING_2D);
    const GLenum caps[6] = {GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB, GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE};
    bool was[6];
    for (int i = 0; i < 6; i++) {
        was[i] = enabled(caps[i]);
        gl.Disable(caps[i]);
    }
    // Shared by the failed build and the normal end, so neither path can leave state behind. The
    // array buffer is bound separately because a vertex array object does not hold that binding.
    const auto restore = [&] {
        for (int i = 0; i < 6; i++) set_enabled(caps[i], was[i]);
        gl.BindTexture(GL_TEXTURE_2D, (GLuint)tex0);
        gl.ActiveTexture((GLenum)unit);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw);
        gl.Viewport(vp[0], vp[1], vp[2], vp[3]);
        gl.ColorMask(mask[0], mask[1], mask[2], mask[3]);
        gl.BlendFuncSeparate((GLenum)src_rgb, (GLenum)dst_rgb, (GLenum)src_a, (GLenum)dst_a);
        gl.BlendEquationSeparate((GLenum)eq_rgb, (GLenum)eq_a);
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)unpack);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, align);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, row);
        gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, skip_px);
        gl.PixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
        gl.BindVertexArray((GLuint)vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, (GLuint)buf);
        gl.UseProgram((GLuint)prog);
    };
    if (!s_xr.surface_prog) s_xr.surface_prog = build_program(kSurfaceVs, kSurfaceFs);
    if (!s_xr.surface_prog) {
        restore();
        return 0;
    }
    // Made once. The vertex array remembers the buffer bound while the pointers are set, so later
    // calls only refill that buffer.
    if (!s_xr.surface_vao) {
        gl.GenVertexArrays(1, &s_xr.surface_vao);
        gl.GenBuffers(1, &s_xr.surface_vbo);
        gl.GenTextures(2, s_xr.surface_tex);
        gl.BindVertexArray(s_xr.surface_vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, s_xr.surface_vbo);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        gl.EnableVertexAttribArray(1);
        // Each vertex is six floats, 24 bytes, with u and v after the four position floats at byte
        // 16.
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (const void*)(4 * sizeof(float)));
    }
    gl.UseProgram(s_xr.surface_prog);
    gl.Uniform1i(gl.GetUniformLocation(s_xr.surface_prog, "u_tex"), 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
    gl.Viewport(0, 0, target.w, target.h);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Enable(GL_BLEND);
    // Alpha has its own factors so that an opaque image stays opaque: source alpha 0.25 over 1.0
    // gives 0.25 + 0.75 = 1.0. With the colour factors it would drop to 0.8125.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // With an unpack buffer bound, TexImage2D would take the pixel pointer as an offset into it.
    // The unpack settings below describe tightly packed rows.
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.BindVertexArray(s_xr.surface_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, s_xr.surface_vbo);
    for (int i = 0; i < n; i++) {
        float v[6][6];
        // A surface without pixels or out of view is skipped alone; the other one is still drawn.
        if (!surf[i].pixels || !gl_xr_surface_vertices(surf[i], view, mid, v)) continue;
        gl.BindTexture(GL_TEXTURE_2D, s_xr.surface_tex[i]);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Linear filtering with the default repeat wrap would blend the opposite edge into the
        // border texels.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Uploaded again on each call, so the pixels and the size may change from frame to frame.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)surf[i].width, (GLsizei)surf[i].height, 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, surf[i].pixels);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }
    restore();
    return 1;
}

// Runs a copy into a swapchain texture through a framebuffer made for it,
// with scissoring and sRGB writes off and the caller's bindings kept; 1
// when the copy ran without a GL error.
template <class Copy>
static int copy_into_target(unsigned target, Copy copy)
{
    // Read before target_fbo(), which changes the draw binding.
    const GLint read = bound(GL_READ_FRAMEBUFFER_BINDING), draw = bound(GL_DRAW_FRAMEBUFFER_BINDING);
    const bool scissor = enabled(GL_SCISSOR_TEST), srgb = enabled(GL_FRAMEBUFFER_SRGB);
    const unsigned fbo = target_fbo(target);
    int ok = 0;
    if (fbo) {
        gl.Disable(GL_SCISSOR_TEST);
        // With sRGB writes off, values are stored as they come, so the copy itself decides on any
        // conversion.
        gl.Disable(GL_FRAMEBUFFER_SRGB);
        // Drains errors raised earlier, so that the check after the copy reports only this copy's
        // own.
        while (gl.GetError() != GL_NO_ERROR) {
        }
        ok = copy(fbo);
        gl.Flush();
        ok = ok && gl.GetError() == GL_NO_ERROR;
        // Deleting a bound framebuffer resets its binding to 0, which the rebinding at the end
        // then repairs.
        gl.DeleteFramebuffers(1, &fbo);
    }
    set_enabled(GL_SCISSOR_TEST, scissor);
    set_enabled(GL_FRAMEBUFFER_SRGB, srgb);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw);
    return ok;
}

int gl_xr_copy_eye_into(int eye, unsigned target, int w, int h, int64_t swapchain_format, float gamma)
{
    if (eye < 0 || eye > 1 || !g_gls.valid) return 0;
    // The surfaces must be in the eye image before it is copied, so that they go through the same
    // flip, gamma and decoding.
    if (!gl_xr_surface_draw(eye)) return 0;
    const GlStereoEye& src = g_gls.pair[g_gls.current].eye[eye];
    if (!src.fbo) return 0;
    return copy_into_target(target, [&](unsigned) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, src.fbo);
        const bool srgb_chain = swapchain_format == GL_SRGB8_ALPHA8;
        // An sRGB target takes encoded values as they are, so it needs the program only for a
        // gamma other than 1. Any other format is always drawn, with decoding to linear.
        if (!srgb_chain || gamma != 1.0f) return gl_xr_color_draw(src.tex, w, h, 1, gamma, srgb_chain ? 0 : 1);
        // The source rows run from src.h down to 0, which turns the upside-down eye image during
        // the blit.
        gl.BlitFramebuffer(0, src.h, src.w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        return 1;
    });
}

// Supplies the swapchain format from the runtime's statistics and the current presentation gamma;
// the user pointer is not used.
int gl_xr_copy_eye(uint32_t eye, uint32_t target, int32_t w, int32_t h, void*)
{
    PsxOpenXrStats st;
    memset(&st, 0, sizeof st);
    psx_openxr_stats(&st);
    return gl_xr_copy_eye_into((int)eye, target, w, h, st.swapchain_format, g_glp.gamma);
}

int gl_xr_copy_native_into(unsigned target, int w, int h, int64_t swapchain_format, int default_read_fbo)
{
    // the window's picture where the last present put it
    const GlPresentRecord& last = g_glp.ring[(g_glp.seq + kGlPresentLog - 1) % kGlPresentLog];
    // A sequence of 0 means nothing has been presented yet. At 1 the index above works out to (1 +
    // kGlPresentLog - 1) % kGlPresentLog = 0, the first entry.
    if (g_glp.seq == 0 || last.dst_w < 1 || last.dst_h < 1) return 0;
    const int x = last.dst_x, y = last.dst_y, rw = last.dst_w, rh = last.dst_h;
    return copy_into_target(target, [&](unsigned fbo) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)default_read_fbo);
        if (swapchain_format == GL_SRGB8_ALPHA8) {
            gl.BlitFramebuffer(x, y, x + rw, y + rh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            return 1;
        }
        // through a copy of the region, drawn with the colour program
        if (!s_xr.native_tex || s_xr.native_w != rw || s_xr.native_h != rh) {
            if (!s_xr.native_tex) gl.GenTextures(1, &s_xr.native_tex);
            gl.BindTexture(GL_TEXTURE_2D, s_xr.native_tex);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rw, rh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl.BindTexture(GL_TEXTURE_2D, 0);
            s_xr.native_w = rw;
            s_xr.native_h = rh;
        }
        const unsigned copy = target_fbo(s_xr.native_tex);
        if (!copy) return 0;
        // Names the window's framebuffer as the source while target_fbo() has left the copy bound
        // for drawing. Both sizes match, so nearest filtering moves pixels one to one.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)default_read_fbo);
        gl.BlitFramebuffer(x, y, x + rw, y + rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.DeleteFramebuffers(1, &copy);
        // The draw binding no longer points at the target after the intermediate copy, and without
        // this the colour draw would miss it.
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // Scaling to w by h happens here. Gamma 1 adds no further curve, and the last argument
        // asks for linear values.
        return gl_xr_color_draw(s_xr.native_tex, w, h, 0, 1.0f, 1);
    });
}

// Forgets the names without deleting the GL objects. The next use builds everything anew, and the
// zeroed size forces new storage for the window copy.
void gl_xr_handover_reset(void) { s_xr = XrObjects{}; }
