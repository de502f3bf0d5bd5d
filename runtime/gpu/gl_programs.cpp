// Program and framebuffer builders of the OpenGL renderer (see gl_programs.h).
#include "gpu/gl_programs.h"

#include <stdio.h>

#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_shaders.h"
#include "gpu/gl_state.h"

// Turns shader sources into linked programs, creates textures and framebuffers, and keeps the
// handles and uniform locations in the shared g_glr.p. The raster programs must be built before
// gl_programs_lookup_raster runs, because that step asks them for their locations, writes the
// starting values and then pushes the live settings. Those settings are held in g_gld and reach a
// program through set_live_int, which caches a location on first use. A failed shader, program or
// framebuffer is reported on standard output and returned as 0, so callers test the result before
// going on.
unsigned compile_shader(unsigned type, const char* source)
{
    const GLuint s = gl.CreateShader(type);
    if (!s) return 0;
    gl.ShaderSource(s, 1, &source, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled so that printf still gets a terminated string if the driver writes no log.
        char log[1024] = {};
        gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
        printf("kelvanite: GL shader compile failed: %s\n", log);
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

// Both stages are compiled before a program object exists, so a failure there has at most one
// finished shader to release. The result is 0 on failure, otherwise a program the caller owns.
unsigned build_program_ex(const char* vs, const char* fs, int dual_source)
{
    const GLuint v = compile_shader(GL_VERTEX_SHADER, vs);
    if (!v) return 0;
    const GLuint f = compile_shader(GL_FRAGMENT_SHADER, fs);
    if (!f) {
        gl.DeleteShader(v);
        return 0;
    }
    const GLuint p = gl.CreateProgram();
    gl.AttachShader(p, v);
    gl.AttachShader(p, f);
    // Fragment output bindings take effect at link time, so they have to be set before
    // LinkProgram. Both outputs share colour number 0: index 0 is the colour itself, index 1 the
    // second source that dual-source blend functions read as a factor.
    if (dual_source) {
        gl.BindFragDataLocationIndexed(p, 0, 0, "frag");
        gl.BindFragDataLocationIndexed(p, 0, 1, "blend_factor");
    }
    gl.LinkProgram(p);
    // An attached shader is only marked for deletion and lives until its program goes, so this is
    // fine before the link status is known and serves both the success and the failure path.
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(p, sizeof log, nullptr, log);
        printf("kelvanite: GL program link failed: %s\n", log);
        if (gl.DeleteProgram) gl.DeleteProgram(p);
        return 0;
    }
    return p;
}

// Binds 0 to GL_FRAMEBUFFER at the end, which resets the draw and the read binding alike. A caller
// that had its own target bound has to bind it again.
int make_fbo(unsigned* fbo, unsigned texture, unsigned renderbuffer)
{
    gl.GenFramebuffers(1, fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (renderbuffer)
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    // Stored on success too, so the field describes the latest framebuffer made, not the latest
    // failure.
    g_glr.last_fbo_status = status;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status == GL_FRAMEBUFFER_COMPLETE) return 1;
    printf("kelvanite: GL FBO incomplete (0x%X)\n", status);
    return 0;
}

// Leaves texture binding 0 on the active unit instead of the caller's texture.
void make_rgba8_texture(unsigned* tex, int w, int h)
{
    gl.GenTextures(1, tex);
    gl.BindTexture(GL_TEXTURE_2D, *tex);
    // The default minifying filter expects mipmaps. Only level 0 is allocated below, so without
    // this line the texture would be incomplete when sampled.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Growing replaces both objects, so the old contents are lost and handles copied elsewhere go
// stale. With 640 x 480 held and 512 x 600 asked for, the new target is 640 x 600; a later request
// for either size then returns at the first test.
bool grow_rgba8_target(unsigned* tex, unsigned* fbo, int* have_w, int* have_h, int w, int h)
{
    if (*fbo && *have_w >= w && *have_h >= h) return true;
    if (*fbo) gl.DeleteFramebuffers(1, fbo);
    if (*tex) gl.DeleteTextures(1, tex);
    *fbo = *tex = 0;
    // Worked out before the held size is zeroed on the next line, since the old sides take part in
    // the maximum.
    const int tw = w > *have_w ? w : *have_w, th = h > *have_h ? h : *have_h;
    *have_w = *have_h = 0;
    make_rgba8_texture(tex, tw, th);
    if (!make_fbo(fbo, *tex, 0)) {
        // make_fbo leaves an incomplete framebuffer to its caller, so it is deleted here together
        // with the texture. The held size is already 0, which makes the next call start afresh.
        if (*fbo) gl.DeleteFramebuffers(1, fbo);
        gl.DeleteTextures(1, tex);
        *fbo = *tex = 0;
        return false;
    }
    *have_w = tw, *have_h = th;
    return true;
}

void read_bgra(unsigned fbo, int x, int y, int w, int h, uint32_t* out, int row_len)
{
    GLint prev_read = 0, prev_pbo = 0, prev_len = 0, prev_align = 0;
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev_read);
    gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &prev_pbo);
    gl.GetIntegerv(GL_PACK_ROW_LENGTH, &prev_len);
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &prev_align);
    // With a pack buffer bound, ReadPixels would take out as an offset into that buffer instead of
    // a memory address.
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Counted in pixels, not bytes. A row_len above w leaves the gap at the end of each row of out
    // untouched.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, row_len);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)prev_read);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, (GLuint)prev_pbo);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, prev_len);
    gl.PixelStorei(GL_PACK_ALIGNMENT, prev_align);
}

// Stops before the lookups when either program is missing, so locations are only asked of programs
// that linked. A name the linker dropped yields -1, which the glUniform calls ignore.
int gl_programs_build_present(void)
{
    GlPrograms& p = g_glr.p;
    p.present = build_program(GL_FULLSCREEN_VS, GL_PRESENT_FS);
    p.interp = build_program(GL_FULLSCREEN_VS, GL_INTERP_FS);
    if (!p.present || !p.interp) return 0;
    auto u = [](unsigned prog, const char* name) { return gl.GetUniformLocation(prog, name); };
    p.present_uTex = u(p.present, "u_tex");
    p.present_uUvRect = u(p.present, "u_uv_rect");
    p.present_uTexSize = u(p.present, "u_tex_size");
    p.present_uSharpScale = u(p.present, "u_sharp_scale");
    p.present_uSharp = u(p.present, "u_sharp");
    p.present_uGamma = u(p.present, "u_gamma");
    p.present_uChroma = u(p.present, "u_chroma");
    p.present_uScanline = u(p.present, "u_scanline");
    p.present_uScanStrength = u(p.present, "u_scanline_strength");
    p.present_uScanLines = u(p.present, "u_scanline_lines");
    p.present_uScanScale = u(p.present, "u_scanline_scale");
    p.present_uExpand = u(p.present, "u_expand");
    p.interp_uScanline = u(p.interp, "u_scanline");
    p.interp_uScanStrength = u(p.interp, "u_scanline_strength");
    p.interp_uScanLines = u(p.interp, "u_scanline_lines");
    p.interp_uScanScale = u(p.interp, "u_scanline_scale");
    p.interp_uPrev = u(p.interp, "u_prev");
    p.interp_uCurr = u(p.interp, "u_curr");
    p.interp_uAlpha = u(p.interp, "u_alpha");
    p.interp_uUvRect = u(p.interp, "u_uv_rect");
    p.interp_uBlendMode = u(p.interp, "u_blend_mode");
    p.interp_uGamma = u(p.interp, "u_gamma");
    return 1;
}

// All six builds are attempted even after one fails, so a single run prints the log of each broken
// shader.
int gl_programs_build_raster(void)
{
    GlPrograms& p = g_glr.p;
    p.geo = build_program(GEO_VS, GL_GEO_FS);
    p.tex = build_program(GL_TEX_VS, GL_TEX_FS);
    p.blit = build_program(GL_BLIT_VS, GL_BLIT_FS);
    p.blit_hi = build_program(GL_BLIT_HI_VS, GL_BLIT_FS);
    p.pack = build_program(GL_PLAIN_VS, GL_PACK_FS);
    p.stencil = build_program(GL_PLAIN_VS, GL_STENCIL_FS);
    return p.geo && p.tex && p.blit && p.blit_hi && p.pack && p.stencil;
}

void gl_programs_lookup_raster(void)
{
    GlPrograms& p = g_glr.p;
    auto u = [](unsigned prog, const char* name) { return gl.GetUniformLocation(prog, name); };
    p.geo_uShift = u(p.geo, "u_shift");
    p.geo_uXoff = u(p.geo, "u_xoff");
    p.geo_uXhalf = u(p.geo, "u_xhalf");
    p.geo_uXscale = u(p.geo, "u_xscale");
    p.geo_uXcenter = u(p.geo, "u_xcenter");
    p.geo_uZbias = u(p.geo, "u_zbias");
    p.geo_uBcls = u(p.geo, "u_bcls");
    p.geo_uBadd = u(p.geo, "u_badd");
    p.geo_uBlend = u(p.geo, "u_blend");
    p.geo_uBack = u(p.geo, "u_back");
    p.tex_uBlend = u(p.tex, "u_blend");
    p.tex_uBack = u(p.tex, "u_back");
    p.uVram = u(p.tex, "u_vram");
    p.uPalette = u(p.tex, "u_palette");
    p.uSemipass = u(p.tex, "u_semipass");
    p.uSemimode = u(p.tex, "u_semimode");
    p.uMaskset = u(p.tex, "u_maskset");
    p.uHdTexture = u(p.tex, "u_hd_texture");
    p.tex_uBcls = u(p.tex, "u_bcls");
    p.tex_uShift = u(p.tex, "u_shift");
    p.tex_uXoff = u(p.tex, "u_xoff");
    p.tex_uXhalf = u(p.tex, "u_xhalf");
    p.tex_uXscale = u(p.tex, "u_xscale");
    p.tex_uXcenter = u(p.tex, "u_xcenter");
    p.tex_uZbias = u(p.tex, "u_zbias");
    p.uBlitSrc = u(p.blit, "u_src");
    p.uBlitPass = u(p.blit, "u_stp_pass");
    p.uBlitMaskset = u(p.blit, "u_maskset");
    p.uBlitSrcDiv = u(p.blit, "u_src_div");
    p.uBlitSrcOff = u(p.blit, "u_src_off");
    p.uBlitShift = u(p.blit, "u_shift");
    p.uBhSrc = u(p.blit_hi, "u_src");
    p.uBhPass = u(p.blit_hi, "u_stp_pass");
    p.uBhMaskset = u(p.blit_hi, "u_maskset");
    p.uBhSrcDiv = u(p.blit_hi, "u_src_div");
    p.uBhSrcOff = u(p.blit_hi, "u_src_off");
    p.uBhShift = u(p.blit_hi, "u_shift");
    p.uBhXoff = u(p.blit_hi, "u_xoff");
    p.uBhXhalf = u(p.blit_hi, "u_xhalf");
    p.uPackHr = u(p.pack, "u_hr");
    p.uPackScale = u(p.pack, "u_scale");
    p.uStencilSrc = u(p.stencil, "u_src");
    p.uStencilOff = u(p.stencil, "u_off");

    // One scale-dependent offset goes to geo, tex and blit alike. Uniform calls act on the program
    // in use, hence the UseProgram ahead of each group.
    const float shift = g_glr.shift_hr;
    gl.UseProgram(p.geo);
    gl.Uniform1f(p.geo_uXscale, 1.0f);
    gl.Uniform1f(p.geo_uXcenter, 0.0f);
    gl.Uniform1f(p.geo_uShift, shift);
    gl.Uniform1f(p.geo_uXoff, 0.0f);
    gl.Uniform1f(p.geo_uXhalf, 512.0f);
    gl.Uniform1i(p.geo_uBlend, -1);
    gl.Uniform1i(p.geo_uBack, 3);
    gl.UseProgram(p.tex);
    gl.Uniform1i(p.tex_uBlend, -1);
    gl.Uniform1i(p.tex_uBack, 3);
    gl.Uniform1f(p.tex_uXscale, 1.0f);
    gl.Uniform1f(p.tex_uXcenter, 0.0f);
    gl.Uniform1f(p.tex_uShift, shift);
    gl.Uniform1f(p.tex_uXoff, 0.0f);
    gl.Uniform1f(p.tex_uXhalf, 512.0f);
    // Samplers take texture unit numbers, not texture names: draws with this program find the VRAM
    // on unit 0, the palette on unit 1 and the replacement texture on unit 2.
    gl.Uniform1i(p.uVram, 0);
    gl.Uniform1i(p.uPalette, 1);
    gl.Uniform1i(p.uHdTexture, 2);
    gl.UseProgram(p.blit);
    gl.Uniform1f(p.uBlitShift, shift);
    gl.UseProgram(0);
    // Locations belong to one linked program. Setting them to -1 discards any cached from an
    // earlier build, so the three calls below look them up again.
    p.uAniso = p.tex_uAccurate = p.geo_uAccurate = p.tex_uDither = p.geo_uDither = -1;
    lod_apply_uniforms();
    accurate_apply_uniforms();
    dither_apply_uniforms();
}

namespace {

// Runs f with prog current, then puts the caller's program back.
template <class F>
void with_program(unsigned prog, F f)
{
    if (!prog) return;
    GLint prev = 0;
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &prev);
    gl.UseProgram(prog);
    f();
    gl.UseProgram((GLuint)prev);
}

} // namespace

namespace {

// Looks the uniform up on first use, then sets it on prog.
void set_live_int(unsigned prog, int* location, const char* name, int value)
{
    if (!prog) return;
    // A uniform the program does not have stays at -1; it is then looked up on each call and the
    // write is ignored.
    if (*location < 0) *location = gl.GetUniformLocation(prog, name);
    with_program(prog, [&] { gl.Uniform1i(*location, value); });
}

} // namespace

void lod_apply_uniforms(void)
{
    GlPrograms& p = g_glr.p;
    // The setting itself stays in g_gld, so a value chosen before the programs exist is pushed
    // later by gl_programs_lookup_raster.
    if (!g_glr.ctx || !p.tex) return;
    set_live_int(p.tex, &p.uAniso, "u_aniso", g_gld.tex_aniso);
}

void gl_renderer_set_texture_lod(int on, int aniso)
{
    // vertices already batched were filtered by the old setting
    if (g_glr.ctx) gl_flush_all(GL_SITE_PUBLIC);
    g_gld.tex_lod = on ? 1 : 0;
    // Clamped to 1..16: 0 becomes 1 and 40 becomes 16. Only this count goes to a uniform here;
    // tex_lod is just stored.
    g_gld.tex_aniso = aniso < 1 ? 1 : aniso > 16 ? 16 : aniso;
    lod_apply_uniforms();
}

// The textured program is the gate for both writes; set_live_int skips geo on its own when that
// handle is 0.
void accurate_apply_uniforms(void)
{
    GlPrograms& p = g_glr.p;
    if (!g_glr.ctx || !p.tex) return;
    set_live_int(p.tex, &p.tex_uAccurate, "u_accurate", g_gld.accurate_blend);
    set_live_int(p.geo, &p.geo_uAccurate, "u_accurate", g_gld.accurate_blend);
}

// Does not flush, unlike gl_renderer_set_texture_lod, so vertices still waiting in a batch are
// drawn with the new mode.
void dither_apply_uniforms(void)
{
    GlPrograms& p = g_glr.p;
    if (!g_glr.ctx || !p.tex) return;
    set_live_int(p.tex, &p.tex_uDither, "u_dither", g_gld.dither_mode);
    set_live_int(p.geo, &p.geo_uDither, "u_dither", g_gld.dither_mode);
}
