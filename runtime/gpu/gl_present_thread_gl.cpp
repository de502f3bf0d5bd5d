// The OpenGL renderer's side of the present thread: the shared context,
// the slot framebuffers the producer draws into (binding the window's
// framebuffer reaches the current slot), the fences that order the two
// contexts' work, and the present callback that blits a slot to the
// window and swaps.
#include <stdio.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_present_thread.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_state.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

namespace {

// Lets the renderer keep drawing to framebuffer 0 while a second thread does the window swap. Once
// gl_pt_begin has replaced gl.BindFramebuffer, binding 0 reaches the current slot's framebuffer,
// and gl_pt_swap submits that slot with a fence. cb_present waits for the fence on the shared
// context, blits the slot's texture to the window and returns a fence of its own, which the
// producer waits for before reusing the slot. Textures and fences are shared between the two
// contexts, but framebuffer objects are not, so each side keeps its own set. gl_pt_end undoes this
// in the reverse order, stopping the thread first.
struct PtGl {
    PsxGlContext* ctx = nullptr;
    int on = 0;
    int slots = 3;
    GLenum format = GL_RGBA8;
    // The real bind function, saved before the redirect is installed; binding 0 through it reaches
    // the window itself.
    PFNGLBINDFRAMEBUFFERPROC plain = nullptr;
    // producer side, per slot
    unsigned fbo[4]{}, rb[4]{}, tex[4]{};
    int w[4]{}, h[4]{};
    // Counts how often a slot's texture was made. The present side compares it with pgen to learn
    // that its framebuffer still has an older texture attached.
    uint32_t gen[4]{};
    // present side
    unsigned pfbo[4]{};
    uint32_t pgen[4]{};
    uint32_t interval_gen = 0;
    int interval_seen = 0;
};
PtGl s_pt;

void window_px(int* w, int* h)
{
    *w = *h = 0;
    psx_sdl_get_window_size_in_pixels(g_glr.win, w, h);
    // At least 1 x 1, so that a window reporting no size still gives valid texture storage.
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
}

int cb_ctx(void*, int on)
{
    if (on) {
        if (!psx_sdl_gl_make_current(g_glr.win, s_pt.ctx)) return 0;
        s_pt.interval_seen = 0;
        s_pt.interval_gen = g_glr.pt_interval_gen - 1; // the first present applies it
        return 1;
    }
    // These framebuffers belong to the present context and must be deleted while it is current on
    // this thread. Releasing the context afterwards lets gl_pt_end delete it.
    for (int i = 0; i < 4; i++) {
        if (s_pt.pfbo[i]) gl.DeleteFramebuffers(1, &s_pt.pfbo[i]);
        s_pt.pfbo[i] = 0;
        s_pt.pgen[i] = 0;
    }
    gl.Finish();
    psx_sdl_gl_make_current(g_glr.win, nullptr);
    return 1;
}

uint64_t cb_present(void*, int slot, uint64_t fence)
{
    const uint32_t gen = g_glr.pt_interval_gen;
    if (gen != s_pt.interval_gen) {
        s_pt.interval_gen = gen;
        // A negative interval asks for adaptive vsync, which a driver may refuse; ordinary vsync
        // is then used.
        if (!psx_sdl_gl_set_swap_interval(g_glr.swap_interval) && g_glr.swap_interval < 0)
            psx_sdl_gl_set_swap_interval(1);
    }
    if (fence) {
        GLsync f = reinterpret_cast<GLsync>((uintptr_t)fence);
        // The wait is done by the GPU, so this thread goes on at once. Deleting the fence right
        // after is allowed, as GL keeps it until the wait is over.
        gl.WaitSync(f, 0, GL_TIMEOUT_IGNORED);
        gl.DeleteSync(f);
    }
    if (!s_pt.pfbo[slot]) gl.GenFramebuffers(1, &s_pt.pfbo[slot]);
    // pgen starts at 0 and gen is at least 1 once a slot has been made, so the first present
    // always attaches.
    if (s_pt.pgen[slot] != s_pt.gen[slot]) {
        s_pt.plain(GL_FRAMEBUFFER, s_pt.pfbo[slot]);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_pt.tex[slot], 0);
        s_pt.pgen[slot] = s_pt.gen[slot];
    }
    int W, H;
    window_px(&W, &H);
    // The redirected entry would turn framebuffer 0 into a slot, so both binds use the saved
    // function.
    s_pt.plain(GL_READ_FRAMEBUFFER, s_pt.pfbo[slot]);
    s_pt.plain(GL_DRAW_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    const int sw = s_pt.w[slot], sh = s_pt.h[slot];
    // The sizes differ when the window was resized after the slot was drawn; the old picture is
    // then stretched to the new size with linear filtering.
    if (sw == W && sh == H) {
        gl.BlitFramebuffer(0, 0, sw, sh, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        gl.Viewport(0, 0, W, H);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.BlitFramebuffer(0, 0, sw, sh, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    // Signals once the blit has finished reading the slot. The producer receives it from pt_submit
    // when the slot becomes current again.
    GLsync done = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    psx_sdl_gl_swap_window(g_glr.win);
    return (uint64_t)(uintptr_t)done;
}

void cb_dispose(void*, uint64_t res)
{
    if (res) gl.DeleteSync(reinterpret_cast<GLsync>((uintptr_t)res));
}

void delete_slots()
{
    // Sizes go back to 0 so that pt_target_fbo rebuilds the slots after a restart. gen is kept and
    // goes on counting.
    for (int i = 0; i < 4; i++) {
        if (s_pt.fbo[i]) gl.DeleteFramebuffers(1, &s_pt.fbo[i]);
        if (s_pt.rb[i]) gl.DeleteRenderbuffers(1, &s_pt.rb[i]);
        if (s_pt.tex[i]) gl.DeleteTextures(1, &s_pt.tex[i]);
        s_pt.fbo[i] = s_pt.rb[i] = s_pt.tex[i] = 0;
        s_pt.w[i] = s_pt.h[i] = 0;
    }
}

void APIENTRY redirect_entry(GLenum target, GLuint fbo) { gl_bind_fb_redirect(target, fbo); }

} // namespace

int gl_pt_on(void) { return s_pt.on; }

unsigned pt_target_fbo(void)
{
    const int c = pt_current();
    if (c < 0) return 0;
    int W, H;
    window_px(&W, &H);
    // The slot is reused while the window keeps its size. After a resize, each slot is rebuilt
    // when it is next the current one.
    if (s_pt.fbo[c] && s_pt.w[c] == W && s_pt.h[c] == H) return s_pt.fbo[c];
    // A rebuild can happen inside an ordinary framebuffer bind, so the caller's texture and
    // renderbuffer bindings are saved here and restored below.
    GLint tex = 0, rb = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    gl.GetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
    if (s_pt.fbo[c]) gl.DeleteFramebuffers(1, &s_pt.fbo[c]);
    if (s_pt.rb[c]) gl.DeleteRenderbuffers(1, &s_pt.rb[c]);
    if (s_pt.tex[c]) gl.DeleteTextures(1, &s_pt.tex[c]);
    gl.GenTextures(1, &s_pt.tex[c]);
    gl.BindTexture(GL_TEXTURE_2D, s_pt.tex[c]);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, (GLint)s_pt.format, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenRenderbuffers(1, &s_pt.rb[c]);
    gl.BindRenderbuffer(GL_RENDERBUFFER, s_pt.rb[c]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    gl.GenFramebuffers(1, &s_pt.fbo[c]);
    s_pt.plain(GL_FRAMEBUFFER, s_pt.fbo[c]);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_pt.tex[c], 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s_pt.rb[c]);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fputs("kelvanite: present thread: slot FBO incomplete\n", stdout);
    gl.BindTexture(GL_TEXTURE_2D, (GLuint)tex);
    gl.BindRenderbuffer(GL_RENDERBUFFER, (GLuint)rb);
    s_pt.w[c] = W, s_pt.h[c] = H;
    // Tells cb_present to attach the new texture. The new count reaches it through the lock taken
    // by the following submit.
    s_pt.gen[c]++;
    return s_pt.fbo[c];
}

void gl_bind_fb_redirect(unsigned target, unsigned fbo)
{
    // Only framebuffer 0 is redirected. If no slot is current, pt_target_fbo returns 0 and the
    // bind reaches the window after all.
    if (fbo || !s_pt.on) {
        s_pt.plain(target, fbo);
        return;
    }
    const unsigned slot = pt_target_fbo();
    s_pt.plain(target, slot);
}

void gl_pt_swap(void)
{
    GLsync f = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // A fence must be flushed from the context that made it before another context waits on it, or
    // that wait might never end.
    gl.Flush();
    uint64_t res = 0;
    // With the thread not running, nobody else takes the fence or swaps, so both are handled here.
    if (pt_submit((uint64_t)(uintptr_t)f, &res, nullptr) < 0) {
        if (f) gl.DeleteSync(f);
        psx_sdl_gl_swap_window(g_glr.win);
        return;
    }
    // Holds back later GPU work in this context until the present side's last blit from the new
    // current slot has finished, so drawing can't overwrite a picture still being read.
    if (res) {
        GLsync r = reinterpret_cast<GLsync>((uintptr_t)res);
        gl.WaitSync(r, 0, GL_TIMEOUT_IGNORED);
        gl.DeleteSync(r);
    }
}

int gl_pt_begin(int slots)
{
    if (s_pt.on) return 1;
    if (!gl.FenceSync || !gl.WaitSync || !gl.DeleteSync) {
        fputs("kelvanite: present thread: no sync objects; swaps stay on the render thread\n", stdout);
        return 0;
    }
    s_pt.plain = gl.BindFramebuffer;
    s_pt.plain(GL_FRAMEBUFFER, 0);
    // Drops errors left from earlier calls, so that the check after the query reports on the query
    // alone.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    typedef void(APIENTRY * AttachParam)(GLenum, GLenum, GLenum, GLint*);
    AttachParam q = reinterpret_cast<AttachParam>(psx_sdl_gl_get_proc_address("glGetFramebufferAttachmentParameteriv"));
    GLint alpha = 8;
    bool ok = false;
    if (q) {
        q(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
        ok = gl.GetError() == GL_NO_ERROR;
    }
    // Slots have no alpha channel only when the query succeeded and reported 0 alpha bits; a
    // failed query keeps GL_RGBA8.
    s_pt.format = ok && alpha < 1 ? GL_RGB8 : GL_RGBA8;
    s_pt.ctx = psx_sdl_gl_create_shared_context(g_glr.win);
    if (!s_pt.ctx) {
        printf("kelvanite: present thread: shared context failed (%s); swaps stay on the render thread\n",
               psx_sdl_get_error());
        psx_sdl_gl_make_current(g_glr.win, g_glr.ctx);
        return 0;
    }
    // A context can be current on only one thread at a time, so the shared one must not stay
    // current here when the present thread claims it.
    psx_sdl_gl_make_current(g_glr.win, nullptr);
    psx_sdl_gl_make_current(g_glr.win, g_glr.ctx);
    memset(s_pt.pfbo, 0, sizeof s_pt.pfbo);
    memset(s_pt.pgen, 0, sizeof s_pt.pgen);
    // Clamped to the range pt_start accepts: 1 becomes 2 and 9 becomes 4.
    s_pt.slots = slots < 2 ? 2 : slots > 4 ? 4 : slots;
    PresentThreadConfig c{s_pt.slots, cb_ctx, cb_present, cb_dispose, nullptr};
    if (!pt_start(&c)) {
        fputs("kelvanite: present thread: start failed; swaps stay on the render thread\n", stdout);
        psx_sdl_gl_delete_context(s_pt.ctx);
        s_pt.ctx = nullptr;
        psx_sdl_gl_make_current(g_glr.win, g_glr.ctx);
        return 0;
    }
    s_pt.on = 1;
    g_glr.pt_on = 1;
    // Installed last, when the thread is known to run, so that a failed start leaves window binds
    // and swaps as they were.
    gl.BindFramebuffer = redirect_entry;
    printf("kelvanite: present thread on (%d slots)\n", s_pt.slots);
    fflush(stdout);
    return 1;
}

void gl_pt_end(void)
{
    if (!s_pt.on) return;
    gl.Flush();
    // Returns after the queued slots are presented and the present thread has released its
    // context. Deleting the slots or the context before that would take them away while in use.
    pt_stop();
    s_pt.on = 0;
    g_glr.pt_on = 0;
    gl.BindFramebuffer = s_pt.plain;
    delete_slots();
    psx_sdl_gl_delete_context(s_pt.ctx);
    s_pt.ctx = nullptr;
    psx_sdl_gl_make_current(g_glr.win, g_glr.ctx);
    // The entry is the plain one again, so this binds the real window in place of a deleted slot.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

int gl_renderer_present_thread_active(void) { return s_pt.on; }

int gl_renderer_present_thread_json(char* buf, size_t size)
{
    PresentThreadStats s{};
    pt_get_stats(&s);
    typedef unsigned long long ull;
    // Writes a JSON member without enclosing braces. Times go from nanoseconds to milliseconds, so
    // 3 presents totalling 6000000 ns average 2.000; with no presents the average is 0. The result
    // is snprintf's, which can exceed the buffer when the text was cut.
    return snprintf(buf, size,
                    "\"present_thread\":{\"on\":%d,\"slots\":%d,\"submits\":%llu,\"presents\":%llu,\"waits\":%llu,"
                    "\"wait_ms\":%.3f,\"swap_ms_avg\":%.3f,\"swap_ms_max\":%.3f,\"queued_high\":%d}",
                    s_pt.on, s.slots, (ull)s.submits, (ull)s.presents, (ull)s.waits, s.wait_ns / 1e6,
                    s.presents ? s.present_ns / 1e6 / (double)s.presents : 0.0, s.present_ns_max / 1e6,
                    s.queued_high);
}
