// The post-effect pipeline (see gl_post.h): stage loading, the settings and
// their demand flags, the per-present run of the chains, and the debug
// accessors. The maps the chains read are gl_post_maps.cpp's.
#include "gpu/gl_post.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "config/psx_switches.h"
#include "devices/gte/gte_projection.h"
#include "gpu/gl_api.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_post_maps.h"
#include "gpu/gl_present.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_state.h"
#include "platform/psx_clock.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

// Runs chains of shader passes over the picture already in the window, and decides which extra
// maps those chains need. Settings change the shared record and then call pfx_mask_wanted_update,
// so that the demand flags follow. Each present goes through the stages in index order, loading a
// stage on its first use, preparing mask and depth maps when asked for, and building programs and
// textures as they are needed. A stage that fails is marked and skipped from then on, while the
// others carry on. Live uniform values sit in a table of their own behind a spin lock, because
// other threads write them.
GlPost g_glpost;

namespace {

// Live overrides: written from any thread, copied under the lock.
struct LiveTable {
    // A spin lock is enough because holders only compare names and copy a few entries.
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    GlPostLive e[16];
    int n = 0;
} s_live;

// Acquire here pairs with release in live_unlock, so a holder sees every entry the previous one
// wrote.
void live_lock() { while (s_live.lock.test_and_set(std::memory_order_acquire)) {} }
void live_unlock() { s_live.lock.clear(std::memory_order_release); }

// out needs room for 16 entries. Working on a snapshot keeps the values constant through a whole
// present and the lock out of the drawing code.
int live_copy(GlPostLive* out)
{
    live_lock();
    const int n = s_live.n;
    memcpy(out, s_live.e, sizeof(GlPostLive) * (size_t)n);
    live_unlock();
    return n;
}

// Indexed by a uniform's component count, 1 to 4.
const char* const kTypes[5] = {"", "float", "vec2", "vec3", "vec4"};

// Draws without a vertex buffer: vertex ids 0, 1, 2 give p = (0,0), (2,0), (0,2), so positions
// (-1,-1), (3,-1), (-1,3), a single triangle that covers the viewport. With the rectangle
// (0,1,1,0) set in run_stage, v_uv equals p and runs from 0 to 1 upward.
const char* const kFullScreenVs =
    "#version 330\n"
    "uniform vec4 u_uv_rect;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "  v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, p.x), mix(u_uv_rect.y, u_uv_rect.w, 1.0 - p.y));\n"
    "  gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);\n"
    "}\n";

// Object names are left in the struct, so the caller must clear or overwrite them. Without a
// context nothing is deleted.
void delete_stage_gl(PfxStage& st)
{
    if (!g_glr.ctx) return;
    for (PfxPassGl& p : st.pass) {
        if (p.prog && gl.DeleteProgram) gl.DeleteProgram(p.prog);
        unsigned fbos[3] = {p.out_fbo, p.down_fbo, p.hist_fbo};
        unsigned texs[3] = {p.out_tex, p.down_tex, p.hist_tex};
        for (int i = 0; i < 3; i++) {
            if (fbos[i]) gl.DeleteFramebuffers(1, &fbos[i]);
            if (texs[i]) gl.DeleteTextures(1, &texs[i]);
        }
    }
}

// The order matters: zeroing first would lose the GL names and the chain's memory.
void reset_stage(PfxStage& st)
{
    delete_stage_gl(st);
    pfx_chain_free(&st.chain);
    memset(&st, 0, sizeof st);
}

bool user_set() { return g_glpost.user_path[0] != 0; }

// A stage that is not loaded or has failed asks for nothing, so a broken effect does not keep the
// mask in demand.
bool stage_uses_mask(int i)
{
    const PfxStage& s = g_glpost.stage[i];
    return s.loaded && !s.failed && s.chain.uses_mask;
}
bool stage_uses_depth(int i)
{
    const PfxStage& s = g_glpost.stage[i];
    return s.loaded && !s.failed && s.chain.uses_depth;
}

uint64_t now_ticks() { return psx_perf_counter(); }

// Builds a pass's program and looks up its uniforms; false when it does not
// compile or link.
bool build_pass(PfxPass& p, PfxPassGl& g)
{
    // The composed source is heap memory owned here and is freed whether or not the build
    // succeeds.
    char* fs = pfx_compose_fragment(&p);
    if (!fs) return false;
    g.prog = build_program(kFullScreenVs, fs);
    free(fs);
    if (!g.prog) return false;
    auto u = [&](const char* n) { return gl.GetUniformLocation(g.prog, n); };
    g.u_rcp = u("u_rcp");
    g.u_size = u("u_size");
    g.u_org = u("u_org");
    g.u_uv_rect = u("u_uv_rect");
    g.u_time = u("u_time");
    g.u_proj = u("u_proj");
    // Unused slots get -1, the same value GL returns for a uniform the program does not use, so
    // one check on the location covers both.
    for (int j = 0; j < PFX_MAX_INPUTS; j++) g.u_sampler[j] = j < p.input_count ? u(p.inputs[j].sampler) : -1;
    for (int j = 0; j < PFX_MAX_UNIFORMS; j++) g.u_uniform[j] = j < p.uniform_count ? u(p.uniforms[j].name) : -1;
    ++g_glpost.builds;
    return true;
}

// Leaves the framebuffer bound to GL_FRAMEBUFFER; the history clear in run_stage depends on that.
void fbo_for(unsigned* fbo, unsigned tex)
{
    if (!*fbo) gl.GenFramebuffers(1, fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
}

// The window rectangle into a texture of w x h (re-specified on a size
// change) through its framebuffer.
void blit_window_into(unsigned* tex, unsigned* fbo, int* have_w, int* have_h, int w, int h, int X, int Y, int W,
                      int H, bool linear)
{
    if (!*tex || *have_w != w || *have_h != h) {
        pfx_tex_alloc(tex, w, h, 0, 0);
        fbo_for(fbo, *tex);
        *have_w = w;
        *have_h = h;
    }
    // Framebuffer 0 is the window. Scissoring would cut the blit, and postfx_present has switched
    // it off by this point.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, *fbo);
    gl.BlitFramebuffer(X, Y, X + W, Y + H, 0, 0, w, h, GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
}

void set_proj(int loc, int W, int H)
{
    if (loc < 0) return;
    int32_t v[3];
    // These defaults stand in when no projection can be read. At 640x480 they give (0.9375, 0.5,
    // 0.5, 1.333).
    double hp = 256, ofx = 160, ofy = 120;
    if (gte_postfx_projection_read(v)) {
        // The first value is taken as 16 unsigned bits, the two offsets as 16.16 fixed point. An
        // ofx of 200 at 640x480 gives 0.5 + 40 / 320 = 0.625 for the second component.
        hp = (double)(uint16_t)v[0];
        ofx = v[1] / 65536.0;
        ofy = v[2] / 65536.0;
    }
    const double a = H > 0 ? (double)W / H : 1.0;
    const float x = hp <= 0 ? 0.9375f : (float)(240.0 / hp);
    const float z = ofy <= 0 ? 0.5f : (float)(1.0 - ofy / 240.0);
    gl.Uniform4f(loc, x, (float)(0.5 + (ofx - 160.0) / (240.0 * a)), z, (float)a);
}

void set_uniform(int loc, const PfxUniform& u, const GlPostLive* live, int nlive)
{
    if (loc < 0) return;
    const float* v = u.values;
    // A live override with the same name replaces the chain's own value for this draw only; the
    // chain itself is not changed.
    for (int k = 0; k < nlive; k++)
        if (strcmp(live[k].name, u.name) == 0) v = live[k].v;
    switch (u.count) {
    case 1: gl.Uniform1f(loc, v[0]); break;
    case 2: gl.Uniform2f(loc, v[0], v[1]); break;
    case 3: gl.Uniform3f(loc, v[0], v[1], v[2]); break;
    default: gl.Uniform4f(loc, v[0], v[1], v[2], v[3]); break;
    }
}

// One stage over the window rectangle; false when it turned itself off.
bool run_stage(int si, int real, int X, int Y, int W, int H, const GlPostLive* live, int nlive)
{
    GlPost& g = g_glpost;
    PfxStage& st = g.stage[si];
    PfxChain& c = st.chain;
    // u_time counts from the stage's first run and starts over after gl_post_release.
    if (!st.start) st.start = now_ticks();
    bool source_copied = false;
    const int n = c.pass_count;
    for (int i = 0; i < n; i++) {
        PfxPass& p = c.passes[i];
        PfxPassGl& pg = st.pass[i];
        const bool last = i == n - 1;
        // Programs are built on first use. A failure turns the whole stage off for good, as the
        // later passes depend on this one, and the demand flags are worked out again without it.
        if (!pg.prog && !build_pass(p, pg)) {
            printf("kelvanite: post effect '%s' pass '%s' did not compile; effect off\n", c.name, p.name);
            fflush(stdout);
            if (si == GL_POST_USER) snprintf(g.user_status, sizeof g.user_status, "pass '%s' did not compile", p.name);
            st.failed = 1;
            pfx_mask_wanted_update();
            return false;
        }
        // Only the last pass draws into the window, at full size. The others use their scale: 640
        // at 0.25 gives 160, and a result below one pixel is raised to 1.
        int ow = W, oh = H;
        if (!last) {
            ow = (int)(W * p.scale);
            oh = (int)(H * p.scale);
            if (ow < 1) ow = 1;
            if (oh < 1) oh = 1;
            // On a present that is not real, a pass marked for reuse keeps its previous output,
            // provided the size still matches.
            if (!real && p.generated == PFX_GENERATED_REUSE && pg.out_fbo && pg.out_w == ow && pg.out_h == oh) {
                ++g.reused;
                continue;
            }
            if (!pg.out_tex || pg.out_w != ow || pg.out_h != oh) {
                pfx_tex_alloc(&pg.out_tex, ow, oh, p.format == PFX_FORMAT_RGBA16F ? 1 : 0,
                              p.filter == PFX_FILTER_NEAREST);
                fbo_for(&pg.out_fbo, pg.out_tex);
                pg.out_w = ow;
                pg.out_h = oh;
            }
        }
        // Copies are made before the draw target is bound, because the blits change the
        // framebuffer bindings.
        for (int j = 0; j < p.input_count; j++) {
            const int s = p.inputs[j].source;
            // The window cannot be sampled while it is drawn to, so it is copied. One copy serves
            // the whole stage, since the window stays unchanged until the last pass; the next
            // stage needs a new one, as it must see this stage's result.
            if (s == PFX_SRC_SOURCE && !source_copied) {
                blit_window_into(&g.copy_tex, &g.copy_fbo, &g.copy_w, &g.copy_h, W, H, X, Y, W, H, false);
                source_copied = true;
            } else if (s == PFX_SRC_SOURCE_DOWN) {
                blit_window_into(&pg.down_tex, &pg.down_fbo, &pg.down_w, &pg.down_h, ow, oh, X, Y, W, H, true);
            }
        }
        // New history starts as zeros, so the first frame does not read undefined texels. The
        // clear colour is shared GL state and is put back.
        if (pg.reads_history && (!pg.hist_tex || pg.hist_w != ow || pg.hist_h != oh)) {
            pfx_tex_alloc(&pg.hist_tex, ow, oh, p.format == PFX_FORMAT_RGBA16F ? 1 : 0, p.filter == PFX_FILTER_NEAREST);
            fbo_for(&pg.hist_fbo, pg.hist_tex);
            pg.hist_w = ow;
            pg.hist_h = oh;
            float cc[4];
            gl.GetFloatv(GL_COLOR_CLEAR_VALUE, cc);
            gl.ClearColor(0, 0, 0, 0);
            gl.Clear(GL_COLOR_BUFFER_BIT);
            gl.ClearColor(cc[0], cc[1], cc[2], cc[3]);
        }
        if (last) {
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.Viewport(X, Y, W, H);
        } else {
            gl.BindFramebuffer(GL_FRAMEBUFFER, pg.out_fbo);
            gl.Viewport(0, 0, ow, oh);
        }
        gl.UseProgram(pg.prog);
        for (int j = 0; j < p.input_count; j++) {
            const int s = p.inputs[j].source;
            unsigned t = 0;
            switch (s) {
            case PFX_SRC_HISTORY: t = pg.hist_tex; break;
            case PFX_SRC_DEPTH: t = g.depth_tex; break;
            case PFX_SRC_SOURCE_DOWN: t = pg.down_tex; break;
            case PFX_SRC_MASK: t = g.mask_tex; break;
            case PFX_SRC_SOURCE: t = g.copy_tex; break;
            // Any other source is the index of a pass in this chain; an index out of range binds
            // no texture.
            default: t = s >= 0 && s < n ? st.pass[s].out_tex : 0; break;
            }
            gl.ActiveTexture(GL_TEXTURE0 + j);
            gl.BindTexture(GL_TEXTURE_2D, t);
            if (pg.u_sampler[j] >= 0) gl.Uniform1i(pg.u_sampler[j], j);
        }
        if (pg.u_rcp >= 0) gl.Uniform2f(pg.u_rcp, 1.0f / ow, 1.0f / oh);
        if (pg.u_size >= 0) gl.Uniform2f(pg.u_size, (float)ow, (float)oh);
        // Targets start at 0,0, but the last pass is drawn at an offset inside the window.
        if (pg.u_org >= 0) gl.Uniform2i(pg.u_org, last ? X : 0, last ? Y : 0);
        set_proj(pg.u_proj, W, H);
        // Ticks are subtracted as integers first, so a large counter value costs no precision in
        // the float.
        if (pg.u_time >= 0) gl.Uniform1f(pg.u_time, (float)((double)(now_ticks() - st.start) / psx_perf_frequency()));
        for (int j = 0; j < p.uniform_count; j++) set_uniform(pg.u_uniform[j], p.uniforms[j], live, nlive);
        // Screen blending gives src + dst * (1 - src), so 0.5 over 0.5 becomes 0.75 and values
        // within 0..1 cannot exceed 1. The window's alpha is kept.
        const bool screen = last && p.blend == PFX_BLEND_SCREEN;
        if (screen) {
            gl.Enable(GL_BLEND);
            gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE);
        }
        if (pg.u_uv_rect >= 0) gl.Uniform4f(pg.u_uv_rect, 0.0f, 1.0f, 1.0f, 0.0f);
        gl.BindVertexArray(g_glr.present_vao);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        if (screen) gl.Disable(GL_BLEND);
        // Saved after the draw, so the next real present reads this result. Other presents read
        // the history but leave it alone. For the last pass it comes from the window and includes
        // any blending.
        if (real && pg.reads_history) {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, last ? 0 : pg.out_fbo);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, pg.hist_fbo);
            const int sx = last ? X : 0, sy = last ? Y : 0;
            gl.BlitFramebuffer(sx, sy, sx + ow, sy + oh, 0, 0, ow, oh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    // Counting down leaves unit 0 active. Textures are unbound because a later pass or stage may
    // draw into them.
    for (int j = 3; j >= 0; j--) {
        gl.ActiveTexture(GL_TEXTURE0 + j);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    return true;
}

} // namespace

void gl_post_reset(void)
{
    // The chains must be freed while the record still points at them.
    for (PfxStage& s : g_glpost.stage) pfx_chain_free(&s.chain);
    g_glpost.~GlPost();
    // Everything is zeroed and then the constructor puts the non-zero defaults back.
    memset((void*)&g_glpost, 0, sizeof g_glpost);
    new (&g_glpost) GlPost();
    // Other threads may be setting uniforms at this moment, so even emptying the table takes the
    // lock.
    live_lock();
    s_live.n = 0;
    live_unlock();
}

// For a lost context: names are zeroed without being deleted, and parsed chains are kept, so the
// next present rebuilds programs and textures with no need to load the effects again.
void gl_post_release(void)
{
    GlPost& g = g_glpost;
    for (PfxStage& s : g.stage) {
        for (PfxPassGl& p : s.pass) {
            // Set only when a stage is loaded, so it would be lost for good if it were cleared
            // with the GL names.
            const int hist = p.reads_history;
            memset(&p, 0, sizeof p);
            p.reads_history = hist;
        }
        s.start = 0;
    }
    g.copy_tex = g.copy_fbo = 0;
    g.copy_w = g.copy_h = 0;
    g.mask_tex = g.mask_fbo = g.depth_tex = g.depth_fbo = 0;
    g.mask_w = g.mask_h = g.depth_w = g.depth_h = 0;
    g.mask_ok = g.depth_ok = 0;
    g.mask_prog = g.mask_map_prog = g.depth_map_prog = 0;
    g.mask_failed = 0;
    memset(g.smask, 0, sizeof g.smask);
    memset(g.sdepth, 0, sizeof g.sdepth);
    g.src.valid = g.ctr.valid = 0;
}

// The caller frees the result. Null is returned for a pass without a shader or when memory runs
// out.
char* pfx_compose_fragment(const PfxPass* pass)
{
    if (!pass || !pass->shader) return nullptr;
    static const char kPrologue[] =
        "#version 330\nin vec2 v_uv; out vec4 o;\nuniform vec2 u_rcp; uniform vec2 u_size; uniform ivec2 u_org;\n"
        "uniform float u_time; uniform vec4 u_proj;\n";
    // The bound allows 24 characters around each name, enough for the longest declaration,
    // \"uniform sampler2D ;\" and its newline.
    size_t len = sizeof kPrologue + strlen(pass->shader) + 1;
    len += (size_t)pass->input_count * (PFX_NAME_LEN + 24) + (size_t)pass->uniform_count * (PFX_NAME_LEN + 24);
    char* out = (char*)malloc(len);
    if (!out) return nullptr;
    // GLSL wants the version line first, so the prologue precedes all declarations and the shader
    // text.
    size_t at = (size_t)snprintf(out, len, "%s", kPrologue);
    for (int j = 0; j < pass->input_count; j++)
        at += (size_t)snprintf(out + at, len - at, "uniform sampler2D %s;\n", pass->inputs[j].sampler);
    for (int j = 0; j < pass->uniform_count; j++) {
        const PfxUniform& u = pass->uniforms[j];
        const int c = u.count < 1 ? 1 : u.count > 4 ? 4 : u.count;
        char decl[PFX_NAME_LEN + 16];
        snprintf(decl, sizeof decl, "%s %s;", kTypes[c], u.name);
        // A uniform the shader declares itself is skipped, as a second declaration could clash.
        // The match is on exact text, such as \"vec3 tint;\".
        if (!strstr(pass->shader, decl)) at += (size_t)snprintf(out + at, len - at, "uniform %s\n", decl);
    }
    snprintf(out + at, len - at, "%s", pass->shader);
    return out;
}

// Only parses the chain; programs are built later in run_stage. A failure is remembered in the
// stage, so later presents do not try again.
int pfx_stage_load(int si)
{
    if (si < 0 || si >= GL_POST_STAGES) return 0;
    GlPost& g = g_glpost;
    PfxStage& st = g.stage[si];
    char msg[256] = "";
    int ok;
    if (si == GL_POST_USER) {
        ok = pfx_chain_load_file(g.user_path, &st.chain, msg, sizeof msg);
        if (!ok) {
            printf("kelvanite: post effect '%s' not loaded: %s\n", g.user_path, msg);
            snprintf(g.user_status, sizeof g.user_status, "not loaded: %s", msg);
        } else {
            printf("kelvanite: post shader '%s' (%d passes%s)\n", g.user_path, st.chain.pass_count,
                   st.chain.uses_mask ? ", mask" : "");
            snprintf(g.user_status, sizeof g.user_status, "parsed: %d passes", st.chain.pass_count);
        }
    } else {
        const char* text = si == GL_POST_BLOOM ? BLOOM_PFX : si == GL_POST_FXAA ? FXAA_PFX : FXAA_HQ_PFX;
        const char* name = si == GL_POST_BLOOM ? "bloom" : si == GL_POST_FXAA ? "fxaa" : "fxaa_hq";
        ok = pfx_chain_parse(text, name, pfx_builtin_only, "", &st.chain, msg, sizeof msg);
        if (!ok) printf("kelvanite: post effect '%s' not loaded: %s\n", "built-in", msg);
    }
    fflush(stdout);
    if (!ok) {
        st.failed = 1;
        return 0;
    }
    st.loaded = 1;
    // Notes which passes read their own earlier output, as run_stage keeps a history texture for
    // those alone.
    for (int i = 0; i < st.chain.pass_count; i++) {
        const PfxPass& p = st.chain.passes[i];
        st.pass[i].reads_history = 0;
        for (int j = 0; j < p.input_count; j++)
            if (p.inputs[j].source == PFX_SRC_HISTORY) st.pass[i].reads_history = 1;
    }
    return 1;
}

int postfx_wanted(void)
{
    const GlPost& g = g_glpost;
    return g.bloom > 0.0f || user_set() || gl_renderer_post_aa() == 1 || gl_renderer_post_aa() == 2;
}

// Has to run after each change to the settings or to a stage's loaded or failed state, since the
// flags are derived and not checked again while drawing.
void pfx_mask_wanted_update(void)
{
    GlPost& g = g_glpost;
    const int aa = gl_renderer_post_aa();
    gte_postfx_projection_enable(postfx_wanted());
    // Bloom asks for the mask as soon as its strength is above 0, even before its chain is loaded.
    // The other stages count only once loaded and not failed.
    const int mask = g.bloom > 0.0f || (user_set() && stage_uses_mask(GL_POST_USER)) ||
                     (aa == 1 && stage_uses_mask(GL_POST_FXAA)) || (aa == 2 && stage_uses_mask(GL_POST_FXAA_HQ));
    g.depth_on = (g.bloom > 0.0f && stage_uses_depth(GL_POST_BLOOM)) ||
                 (user_set() && stage_uses_depth(GL_POST_USER)) || (aa == 1 && stage_uses_depth(GL_POST_FXAA)) ||
                 (aa == 2 && stage_uses_depth(GL_POST_FXAA_HQ));
    if (mask != g.bcls_on) {
        g.bcls_on = mask;
        g.pgxp_render_wanted = (g_glpx.depth_on || g_glpx.cpersp || g_glpx.seam) || mask;
    }
}

void postfx_present(int remap, int real, int x, int y, int w, int h)
{
    GlPost& g = g_glpost;
    if (!g_glr.ctx) {
        g.src.valid = 0;
        return;
    }
    int win_w = 0, win_h = 0;
    psx_sdl_get_window_size_in_pixels(g_glr.win, &win_w, &win_h);
    // Clips the rectangle to the window: x = -10 with w = 650 becomes 0 and 640. Under 8 pixels
    // either way nothing is drawn, and the source is still marked used up so that no later present
    // picks it up.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (x + w > win_w) w = win_w - x;
    if (y + h > win_h) h = win_h - y;
    if (w < 8 || h < 8) {
        g.src.valid = 0;
        return;
    }
    const uint64_t t0 = now_ticks();
    // The passes need all four of these off. What was on is switched back on at the end, and the
    // viewport is put back too.
    GLboolean was[4];
    gl.GetBooleanv(GL_BLEND, &was[0]);
    gl.GetBooleanv(GL_DEPTH_TEST, &was[1]);
    gl.GetBooleanv(GL_SCISSOR_TEST, &was[2]);
    gl.GetBooleanv(GL_STENCIL_TEST, &was[3]);
    GLint vp[4];
    gl.GetIntegerv(GL_VIEWPORT, vp);
    const GLenum caps[4] = {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST};
    for (GLenum c : caps) gl.Disable(c);

    GlPostLive live[16];
    const int nlive = live_copy(live);
    const int aa = gl_renderer_post_aa();
    // The maps are prepared at most once per present, when the first stage needs them, and then
    // shared. If that fails, only the stages that need the map are skipped.
    bool mask_tried = false, mask_usable = false, depth_tried = false, depth_usable = false;
    for (int si = 0; si < GL_POST_STAGES; si++) {
        // Bloom and the user effect run on every present, the two FXAA stages only on real ones.
        // Stages run in index order, each over the result of the one before.
        if (si == GL_POST_BLOOM && !(g.bloom > 0.0f)) continue;
        if (si == GL_POST_USER && !user_set()) continue;
        if (si == GL_POST_FXAA && !(aa == 1 && real)) continue;
        if (si == GL_POST_FXAA_HQ && !(aa == 2 && real)) continue;
        PfxStage& st = g.stage[si];
        if (st.failed) continue;
        if (!st.loaded && !pfx_stage_load(si)) {
            pfx_mask_wanted_update();
            continue;
        }
        if (st.chain.uses_mask) {
            if (!mask_tried) {
                mask_tried = true;
                mask_usable = gl_post_prepare_mask(remap, w, h);
            }
            if (!mask_usable) continue;
        }
        if (st.chain.uses_depth) {
            if (!depth_tried) {
                depth_tried = true;
                depth_usable = gl_post_prepare_depth(remap, w, h);
            }
            if (!depth_usable) continue;
        }
        if (si == GL_POST_BLOOM) {
            // Handed over on each present, so a change of strength or threshold shows in the next
            // picture.
            pfx_chain_set_uniform(&st.chain, "u_thr", 1, &g.bloom_thr);
            pfx_chain_set_uniform(&st.chain, "u_strength", 1, &g.bloom);
        }
        if (!run_stage(si, real, x, y, w, h, live, nlive)) continue;
        if (si == GL_POST_BLOOM) ++g.bloom_passes;
        if (si == GL_POST_FXAA || si == GL_POST_FXAA_HQ) ++g.paa_passes;
    }
    // The source descriptions hold for one present only.
    g.src.valid = g.ctr.valid = 0;
    for (int i = 0; i < 4; i++)
        if (was[i]) gl.Enable(caps[i]);
    gl.Viewport(vp[0], vp[1], vp[2], vp[3]);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    ++g.cost_samples;
    // This is processor time spent issuing the work, not GPU time: 30000 ticks at 10 MHz add 3000
    // microseconds.
    g.cost_us += (double)(now_ticks() - t0) * 1e6 / (double)psx_perf_frequency();
}

// ---- settings ----

void gl_renderer_set_post_shader(const char* path)
{
    gl_renderer_render_thread_sync("set_post_shader");
    GlPost& g = g_glpost;
    // Once the switch has supplied a path it wins, and paths passed in later are ignored until
    // gl_post_reset. A null path becomes the empty one, which turns the stage off.
    if (!g.user_env) {
        const char* env = psx_switch_text(PSX_SW_POST_SHADER);
        if (env) {
            snprintf(g.user_path, sizeof g.user_path, "%s", env);
            g.user_env = 1;
        } else {
            reset_stage(g.stage[GL_POST_USER]);
            snprintf(g.user_path, sizeof g.user_path, "%s", path ? path : "");
            g.user_status[0] = 0;
        }
    }
    // Loaded here rather than at the next present, so the status text is ready at once. Clearing
    // failed gives the path another try.
    if (user_set() && !g.stage[GL_POST_USER].loaded) {
        g.stage[GL_POST_USER].failed = 0;
        pfx_stage_load(GL_POST_USER);
    }
    pfx_mask_wanted_update();
}

int gl_renderer_post_shader_loaded(void)
{
    const PfxStage& s = g_glpost.stage[GL_POST_USER];
    // Says that the chain was parsed and has not failed since; a compile error shows up only after
    // the first present.
    return s.loaded && !s.failed;
}

int gl_renderer_set_bloom(float strength)
{
    gl_renderer_render_thread_sync("set_bloom");
    // A non-empty switch overrides the caller's strength, and its value is clamped in the same
    // way: 3.0 becomes 2.0.
    if (const char* env = psx_switch_text(PSX_SW_BLOOM); env && env[0]) strength = strtof(env, nullptr);
    if (!(strength > 0.0f)) strength = 0.0f; // negative and not-a-number alike
    g_glpost.bloom = strength > 2.0f ? 2.0f : strength;
    pfx_mask_wanted_update();
    return g_glpost.bcls_on;
}

float gl_renderer_get_bloom(void) { return g_glpost.bloom; }

void gl_renderer_bloom_debug(float strength, float threshold, GlBloomStats* out)
{
    GlPost& g = g_glpost;
    // Out-of-range arguments leave the settings alone, so a strength of -1 and a threshold of 0
    // only read the statistics.
    if (strength >= 0.0f && strength <= 2.0f) {
        g.bloom = strength;
        pfx_mask_wanted_update();
    }
    if (threshold > 0.0f) g.bloom_thr = threshold;
    if (out) {
        *out = GlBloomStats{};
        out->strength = g.bloom;
        out->threshold = g.bloom_thr;
        out->bloom_presents = (int64_t)g.bloom_passes;
        out->reused_passes = g.reused;
        // the timing since the last read, then a fresh start
        out->cpu_samples = g.cost_samples;
        // With no samples the mean is reported as 0, which avoids dividing by zero.
        out->cpu_mean_us = g.cost_samples ? g.cost_us / (double)g.cost_samples : 0.0;
        g.cost_samples = 0;
        g.cost_us = 0;
    }
}

namespace {

// Appends a JSON string; false when it does not fit.
bool put_json_string(char* buf, int size, int* at, const char* s)
{
    auto put = [&](char c) {
        // Always keeps one byte for the terminator: with a size of 8, at most 7 characters are
        // written.
        if (*at + 1 >= size) return false;
        buf[(*at)++] = c;
        return true;
    };
    if (!put('"')) return false;
    for (const unsigned char* p = (const unsigned char*)s; *p; p++) {
        if (*p == '"' || *p == '\\') {
            // A failure part way leaves a partial string behind, so the caller has to throw the
            // buffer away.
            if (!put('\\') || !put((char)*p)) return false;
        } else if (*p < 0x20) {
            char e[8];
            snprintf(e, sizeof e, "\\u%04x", *p);
            for (const char* q = e; *q; q++)
                if (!put(*q)) return false;
        } else if (!put((char)*p)) {
            return false;
        }
    }
    return put('"');
}

bool put_text(char* buf, int size, int* at, const char* s)
{
    const int n = (int)strlen(s);
    // The text is added whole or not at all, with room for the terminator checked first.
    if (*at + n + 1 > size) return false;
    memcpy(buf + *at, s, (size_t)n);
    *at += n;
    return true;
}

} // namespace

// Writes members without outer braces, for the caller to embed in an object. The result is all or
// nothing: if it does not fit, the buffer is emptied and 0 returned.
int gl_renderer_post_shader_debug(char* buf, int size)
{
    if (!buf || size <= 0) return 0;
    GlPostLive live[16];
    const int n = live_copy(live);
    int at = 0;
    bool ok = put_text(buf, size, &at, "\"path\":") && put_json_string(buf, size, &at, g_glpost.user_path) &&
              put_text(buf, size, &at, ",\"status\":") &&
              put_json_string(buf, size, &at, g_glpost.user_status) && put_text(buf, size, &at, ",\"uniforms\":{");
    for (int i = 0; ok && i < n; i++) {
        char vals[160];
        // Nine significant digits are enough to restore a float exactly.
        snprintf(vals, sizeof vals, ":[%.9g,%.9g,%.9g,%.9g]", live[i].v[0], live[i].v[1], live[i].v[2], live[i].v[3]);
        ok = (i == 0 || put_text(buf, size, &at, ",")) && put_json_string(buf, size, &at, live[i].name) &&
             put_text(buf, size, &at, vals);
    }
    ok = ok && put_text(buf, size, &at, "}");
    if (!ok) {
        buf[0] = 0;
        return 0;
    }
    buf[at] = 0;
    return at;
}

extern "C" void psx_host_set_post_uniform(const char* name, float a, float b, float c, float d)
{
    if (!name) return;
    const size_t len = strlen(name);
    // The name must fit PFX_NAME_LEN with its terminator; a longer one is refused, as a shortened
    // name could match another uniform.
    if (len < 1 || len > PFX_NAME_LEN - 1) return;
    // One infinite or not-a-number value rejects the call, which also keeps the numbers printable
    // as JSON.
    if (!isfinite(a) || !isfinite(b) || !isfinite(c) || !isfinite(d)) return;
    live_lock();
    int i = 0;
    while (i < s_live.n && strcmp(s_live.e[i].name, name) != 0) i++;
    // A new name takes the next free slot. With 16 in use i stays equal to n, so a new name is
    // dropped while known names can still be changed.
    if (i == s_live.n && s_live.n < 16) {
        memcpy(s_live.e[i].name, name, len + 1);
        ++s_live.n;
    }
    if (i < s_live.n) {
        // All four values change under the lock, so a reader never sees a mix of old and new.
        s_live.e[i].v[0] = a;
        s_live.e[i].v[1] = b;
        s_live.e[i].v[2] = c;
        s_live.e[i].v[3] = d;
    }
    live_unlock();
}
