// The OpenGL renderer's context: set-up in a fixed order (entry points,
// programs, sizing, surfaces, tracking), the record's reset and shut-down.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_batch_policy.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_sizing.h"
#include "gpu/gl_banks.h"
#include "gpu/gl_hd_cache.h"
#include "gpu/gl_perf.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_state.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_post.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_wide.h"
#include "gpu/gr_neighbours.h"
#include "gpu/gpu_render.h"
#include "platform/psx_sdl_display.h"

// Holds the state record the back end shares and takes it from empty to ready and back.
// Initialisation creates the context, loads entry points, picks a scale from the GPU's limits and
// allocates surfaces, perhaps at a lower scale. A failure once the context is current goes through
// fail_pipeline, which drops the context and returns 0. raster_ok is set near the end and is what
// other functions test before they draw. Shut-down releases GL objects while the context lives,
// then resets the CPU-side records.
GlRenderer g_glr;

// Widens the box to the union with another inclusive box: 10,10 to 20,20 grown by 5,15 to 12,30
// becomes 5,10 to 20,30. An invalid box takes the new corners outright, since its old ones mean
// nothing.
void GlBox::grow(int ax0, int ay0, int ax1, int ay1)
{
    if (!valid) {
        x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1, valid = 1;
        return;
    }
    if (ax0 < x0) x0 = ax0;
    if (ay0 < y0) y0 = ay0;
    if (ax1 > x1) x1 = ax1;
    if (ay1 > y1) y1 = ay1;
}

void gl_renderer_state_reset(void)
{
    // The requested scale is saved first because the assignment below clears the whole record. It
    // makes no GL call, so objects still named in the record must already be released.
    const int req = g_glr.req_scale;
    g_glr = GlRenderer{};
    g_glr.swap_interval = 1;
    g_glr.req_scale = req >= 1 ? req : 1;
    g_glr.hr_scale = g_glr.hr_alloc = g_glr.out_scale = 1;
    g_glr.stencil_valid = 1;
    // GPU authority: GL's read-back keeps CPU VRAM coherent; start-up turns
    // dual raster on only for netplay games
    g_glr.cpu_auth_dual = 0;
}

namespace {

const char* str_or_q(const GLubyte* s) { return s ? reinterpret_cast<const char*>(s) : "?"; }

void drain_errors()
{
    // The bound of 64 keeps a context that goes on reporting errors from hanging start-up.
    for (int i = 0; i < 64 && gl.GetError() != GL_NO_ERROR; i++) {
    }
}

// Leaves the new texture bound, which the one-texel writes during set-up rely on. Nearest
// filtering is needed as well as wanted: there are no mipmaps, and an integer texture such as
// GL_R16UI cannot be filtered linearly.
void make_texture(unsigned* tex, GLint internal, int w, int h, GLenum format, GLenum type, const void* data)
{
    gl.GenTextures(1, tex);
    gl.BindTexture(GL_TEXTURE_2D, *tex);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, data);
}

// Works on a half-made set, as names still 0 are skipped. Zeroing the names afterwards lets the
// next attempt start clean and prevents a second delete.
void delete_surfaces()
{
    GlRenderer& r = g_glr;
    if (r.hr_fbo) gl.DeleteFramebuffers(1, &r.hr_fbo);
    if (r.scratch_fbo) gl.DeleteFramebuffers(1, &r.scratch_fbo);
    if (r.bk_fbo) gl.DeleteFramebuffers(1, &r.bk_fbo);
    if (r.bk_tex) gl.DeleteTextures(1, &r.bk_tex);
    r.bk_fbo = r.bk_tex = 0;
    if (r.hr_rb) gl.DeleteRenderbuffers(1, &r.hr_rb);
    if (r.hr_tex) gl.DeleteTextures(1, &r.hr_tex);
    if (r.scratch_tex) gl.DeleteTextures(1, &r.scratch_tex);
    r.hr_fbo = r.scratch_fbo = r.hr_rb = r.hr_tex = r.scratch_tex = 0;
    r.scratch_w = r.scratch_h = 0;
}

// One allocation attempt at scale s, called back by gl_sizing_allocate. It returns 1 with all
// surfaces made, or 0 with none left behind.
int try_surfaces(int s, void*)
{
    GlRenderer& r = g_glr;
    // An error left from earlier would otherwise be taken for a refusal of this scale.
    drain_errors();
    make_texture(&r.hr_tex, GL_RGBA8, 1024 * s, 512 * s, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The scratch stops growing at 2048 x 2048: scale 2 gives 2048 x 1024, scale 3 gives 2048 x
    // 1536, and scale 4 or more gives the full square.
    r.scratch_w = s < 3 ? 1024 * s : 2048;
    r.scratch_h = s < 3 ? 512 * s : (512 * s < 2048 ? 512 * s : 2048);
    make_texture(&r.scratch_tex, GL_RGBA8, r.scratch_w, r.scratch_h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    make_texture(&r.bk_tex, GL_RGBA8, 1024 * s, 512 * s, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenRenderbuffers(1, &r.hr_rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, r.hr_rb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1024 * s, 512 * s);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    bool ok = gl.GetError() == GL_NO_ERROR;
    ok = ok && make_fbo(&r.hr_fbo, r.hr_tex, r.hr_rb);
    ok = ok && make_fbo(&r.scratch_fbo, r.scratch_tex, 0);
    ok = ok && make_fbo(&r.bk_fbo, r.bk_tex, 0);
    ok = ok && gl.GetError() == GL_NO_ERROR;
    if (!ok) delete_surfaces();
    return ok ? 1 : 0;
}

void print_line(const char* line) { fputs(line, stdout); }

// Lays n float attributes end to end at locations 0 to n - 1. Sizes 2 and 4 get offsets 0 and 8 in
// a 24-byte vertex. A null vbo makes an array without attributes, for draws whose vertices need no
// input data.
void make_vao(unsigned* vao, unsigned* vbo, int stride, const int* sizes, int n)
{
    gl.GenVertexArrays(1, vao);
    gl.BindVertexArray(*vao);
    if (vbo) {
        gl.GenBuffers(1, vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, *vbo);
        int offset = 0;
        for (int i = 0; i < n; i++) {
            gl.VertexAttribPointer((GLuint)i, sizes[i], GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>((uintptr_t)offset));
            gl.EnableVertexAttribArray((GLuint)i);
            offset += sizes[i] * 4;
        }
    }
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// Undoes a set-up that failed after the context became current. With ctx null again, a later
// gl_renderer_init_context starts over instead of returning early.
int fail_pipeline()
{
    fputs("kelvanite: GL pipeline init failed \xE2\x80\x94 falling back to software renderer\n", stdout);
    psx_sdl_gl_make_current(g_glr.win, nullptr);
    psx_sdl_gl_delete_context(g_glr.ctx);
    g_glr.ctx = nullptr;
    g_glr.raster_ok = 0;
    free(g_glr.conv);
    g_glr.conv = nullptr;
    gl_api_clear();
    return 0;
}

} // namespace

int gl_renderer_ready(void) { return g_glr.ctx && g_glr.raster_ok; }

int gl_renderer_init_context(PsxSdlWindow* window)
{
    GlRenderer& r = g_glr;
    // A second call makes nothing new and reports how the first one ended.
    if (r.ctx) return r.raster_ok;
    r.present_w = r.present_h = 0;
    r.win = window;
    psx_sdl_gl_set_attribute(PSX_GL_DOUBLEBUFFER, 1);
    psx_sdl_gl_set_attribute(PSX_GL_STENCIL_SIZE, 8);
    r.ctx = psx_sdl_gl_create_context(window);
    if (!r.ctx) {
        printf("kelvanite: GL context creation failed (%s)\n", psx_sdl_get_error());
        return 0;
    }
    if (!psx_sdl_gl_make_current(window, r.ctx)) {
        printf("kelvanite: MakeCurrent failed (%s)\n", psx_sdl_get_error());
        psx_sdl_gl_delete_context(r.ctx);
        r.ctx = nullptr;
        return 0;
    }
    // A negative interval asks for adaptive sync, which drivers may refuse; plain sync replaces
    // it. A refused interval of 0 or more stays recorded as asked.
    if (!psx_sdl_gl_set_swap_interval(r.swap_interval) && r.swap_interval < 0) {
        psx_sdl_gl_set_swap_interval(1);
        r.swap_interval = 1;
    }
    const char* missing = nullptr;
    // Loaded after the context is current, and before the first call through gl.
    if (!gl_api_load(psx_sdl_gl_get_proc_address, &missing)) {
        printf("kelvanite: GL entry point %s missing\n", missing ? missing : "?");
        return fail_pipeline();
    }
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    printf("kelvanite: OpenGL context created (%s; %s)\n", str_or_q(gl.GetString(GL_VERSION)),
           str_or_q(gl.GetString(GL_RENDERER)));
    const GLubyte* vendor = gl.GetString(GL_VENDOR);
    r.vendor_nvidia = vendor && strstr(reinterpret_cast<const char*>(vendor), "NVIDIA") ? 1 : 0;

    // step 5: presentation
    make_texture(&r.present_tex, GL_RGBA8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (!gl_programs_build_present()) return fail_pipeline();
    make_vao(&r.present_vao, nullptr, 0, nullptr, 0);
    for (unsigned& t : r.interp_tex) make_texture(&t, GL_RGBA8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    // step 6: capacity, budget and scale
    drain_errors();
    GLint vp[2] = {0, 0}, tex = 0, rb = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &tex);
    gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &rb);
    gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, vp);
    GlSizingInput in{r.req_scale, tex, rb, vp[0], vp[1], psx_switch_text(PSX_SW_GL_MAX_DIM),
                     psx_switch_text(PSX_SW_GL_VRAM_BUDGET_MB), psx_switch_text(PSX_SW_GL_HIRES_WINDOW)};
    // Decides the scale from the request, the limits just read and the switch texts. The result is
    // still provisional, because the allocation in step 9 may lower it.
    const GlSizing sz = gl_sizing_decide(in);
    r.pbo_upload = psx_switch(PSX_SW_GL_PBO_UPLOAD) != 0;
    r.gl_max_dim = sz.gl_max_dim;
    r.vram_budget = sz.vram_budget;
    r.scale_clamp_reason = sz.clamp_reason;
    r.out_scale = sz.out_scale;
    r.hr_scale = sz.hr_scale;
    r.hiw = sz.hiw;
    if (sz.line[0]) fputs(sz.line, stdout);

    // step 7: raster programs and the conversion buffer
    r.scale_alloc_retries = 0;
    if (!gl_programs_build_raster()) return fail_pipeline();
    r.conv = static_cast<uint32_t*>(malloc(1024u * 512u * 4u));
    if (!r.conv) return fail_pipeline();

    // step 8: staging and native surfaces
    const uint32_t zero = 0;
    make_texture(&r.up_tex, GL_RGBA8, 1024, 512, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Writes into up_tex through the binding make_texture left; no other bind may come between.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &zero);
    make_texture(&r.raw_tex, GL_R16UI, 1024, 512, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT, &zero);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.Finish();

    // step 9: the VRAM surfaces, one scale lower after each refusal
    int s = r.hr_scale;
    if (!gl_sizing_allocate(&s, try_surfaces, nullptr, &r.scale_alloc_retries, print_line)) return fail_pipeline();
    // A lower scale that did fit replaces both scales before the sample shifts and uniforms are
    // worked out from them.
    if (s != r.hr_scale) r.hr_scale = r.out_scale = s;
    r.hr_alloc = s;
    // step 10
    if (!make_fbo(&r.raw_fbo, r.raw_tex, 0)) return fail_pipeline();
    if (!make_fbo(&r.up_fbo, r.up_tex, 0)) return fail_pipeline();

    // step 12: uniforms
    // the pixel centre of a surface at scale S; the programs take their
    // sample offset from it (gl_sample.h)
    r.shift_hr = 0.5f / (float)r.hr_scale;
    r.shift_hi = 0.5f / (float)r.out_scale;
    gl_programs_lookup_raster();

    // step 13: vertex arrays
    static const int kGeo[] = {2, 4};
    // The sizes add up to 27 floats, which is the 108-byte stride passed below; a changed
    // attribute needs both changed, along with the vertices written.
    static const int kTex[] = {2, 2, 4, 2, 2, 1, 1, 4, 1, 1, 1, 4, 1, 1};
    static const int kBlit[] = {2};
    make_vao(&r.geo_vao, &r.geo_vbo, 24, kGeo, 2);
    make_vao(&r.tex_vao, &r.tex_vbo, 108, kTex, 14);
    make_vao(&r.blit_vao, &r.blit_vbo, 8, kBlit, 1);
    make_vao(&r.empty_vao, nullptr, 0, nullptr, 0);

    // step 14: a clear surface
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.hr_fbo);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearStencil(0);
    // Stencil and depth clears obey their write masks, so both are opened before the clear.
    gl.StencilMask(0xFF);
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

    // step 15: tracking; the whole of VRAM goes up at the first draw
    r.pack_dirty = r.stencil_stale = r.cpu_dirty = GlBox{};
    r.up_n = 0;
    r.depth24_skip_up = 0;
    r.d24_band = GlBox{};
    // Queued after up_n is zeroed, or the request itself would be forgotten.
    gl_upload_queue(0, 0, 1023, 511);
    r.gpu_dirty = 0;
    gl_present_track_reset(&g_glp.track);
    r.stencil_valid = 1;
    r.alloc_scale = 0;
    gl_batch_reset();
    // Set after the last step that can fail, so a renderer that reports ready has all its surfaces
    // and programs.
    r.raster_ok = 1;

    const char* windowed = r.hiw ? " windowed" : "";
    if (r.cpu_auth_dual)
        printf("kelvanite: GL GPU pipeline ready (dual-raster, internal scale %dx%s, SW@1x authority, no FBO readback)\n",
               r.out_scale, windowed);
    else
        printf("kelvanite: GL GPU pipeline ready (internal scale %dx%s, mask-bit stencil, texture window, GPU "
               "copy/upload)\n",
               r.out_scale, windowed);
    printf("kelvanite: GL textured batching = %s\n", gl_batch_policy_name());
    // Registered last, once the functions behind the table have a working pipeline to act on.
    gr_register_hardware_backend(GR_BACKEND_OPENGL, &GL_BACKEND);
    gl_banks_reset();
    gl_banks_install(1);
    fflush(stdout);
    return 1;
}

void gl_renderer_shutdown(void)
{
    // the render thread gives the context back first
    gl_renderer_render_thread_stop();
    GlRenderer& r = g_glr;
    if (r.ctx) {
        // Flushes and releases come before the context goes, as they need its entry points and
        // objects. The resets further down run without one.
        gl_flush_all(0);
        gl_renderer_clear_hd_texture_cache();
        gr_register_hardware_backend(GR_BACKEND_OPENGL, nullptr);
        gl_banks_install(0);
        gl_present_release();
        gl_post_release();
        gl_interp_release();
        fg_free_surfaces();
        psx_sdl_gl_make_current(r.win, nullptr);
        // destroying the context releases every object it holds
        psx_sdl_gl_delete_context(r.ctx);
        r.ctx = nullptr;
    }
    free(r.conv);
    r.conv = nullptr;
    gl_api_clear();
    gl_batch_reset();
    gl_pgxp_reset();
    gl_banks_reset();
    gl_wide_reset();
    gl_dynres_reset();
    gl_hiw_reset();
    gl_hq_reset();
    gl_fg_reset();
    gl_render_pass_reset();
    gl_perf_reset();
    // These three settings outlive the context, so they are carried across the reset, which would
    // put the interval and dual flag back to defaults.
    const int req = r.req_scale;
    const int interval = r.swap_interval;
    const int dual = r.cpu_auth_dual;
    gl_renderer_state_reset();
    r.req_scale = req;
    r.swap_interval = interval;
    r.cpu_auth_dual = dual;
}

void gl_renderer_set_swap_interval(int interval)
{
    GlRenderer& r = g_glr;
    // Stored even without a context, since gl_renderer_init_context applies it later.
    r.swap_interval = interval;
    r.pt_interval_gen++;
    if (!r.ctx) return;
    if (!psx_sdl_gl_set_swap_interval(interval) && interval < 0) {
        psx_sdl_gl_set_swap_interval(1);
        r.swap_interval = 1;
    }
}

int gl_renderer_get_swap_interval(void)
{
    GlRenderer& r = g_glr;
    if (!r.ctx) return -2;
    // With pt_on set, the recorded interval is the answer and the context is not asked. A result
    // of -2 means there is no context or the query failed.
    if (r.pt_on) return r.swap_interval;
    int v = 0;
    return psx_sdl_gl_get_swap_interval(&v) ? v : -2;
}

int gl_renderer_set_cpu_auth_dual(int on)
{
    GlRenderer& r = g_glr;
    // Draws queued under the old authority are finished before the flag changes.
    gl_flush_all(0);
    r.cpu_auth_dual = on ? 1 : 0;
    if (r.cpu_auth_dual) {
        // The CPU copy now counts as current, so a read-back still owed would overwrite it with
        // GL's pixels.
        r.gpu_dirty = 0;
        r.cpu_dirty.valid = 0;
    }
    return r.cpu_auth_dual;
}
