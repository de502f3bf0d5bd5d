// Render-thread mode of the OpenGL renderer: start and stop, the private
// VRAM copy the render thread works on, the sync step that takes the
// context for the emulation thread, the frame boundary that gives it back,
// the context callback, eligibility and the statistics text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/psx_state_hooks.h"
#include "core/render_pass.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_fg.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_mask24.h"
#include "gpu/gl_present_thread.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "gpu/sw_renderer.h"
#include "platform/psx_sdl_display.h"

namespace {

// Ownership of one GL context and two VRAM images passes between the emulation and render threads
// here. Start copies the public image into a private one, binds it and launches the ring; a sync
// acquires the context and binds the public image again; the next eligible frame boundary copies
// public to private and releases. The shared state is g_rtm, while rt_held() says whether the
// emulation side has the context. In each hand-over, pixels are copied and pointers rebound before
// the other thread may run.
constexpr uint64_t kRingBytes = 32u << 20;
// 1024 by 512 pixels of two bytes, 1,048,576 bytes: the size of the private allocation and of each
// whole-image copy below.
constexpr size_t kVramBytes = 1024u * 512u * 2u;

// The software image is the CPU copy's authority (dual raster, or the
// 24-bit skip state): the private copy carries the truth back on a take.
bool sw_authoritative() { return gl_cpu_authoritative() != 0; }

// Reads g_rtm.on, so the flag has to hold its new value before this is called.
void switch_table()
{
    gr_register_hardware_backend(GR_BACKEND_OPENGL, g_rtm.on ? &GL_RT_BACKEND : &GL_BACKEND);
    gr_refresh_backend();
}

// Overwrites the whole public image, so it has to run before anything new is drawn there, and only
// once the render thread has stopped writing the private one.
void copy_back()
{
    if (sw_authoritative() && g_rtm.vram_priv && g_rtm.vram_pub) memcpy(g_rtm.vram_pub, g_rtm.vram_priv, kVramBytes);
}

} // namespace

void rth_bind_vram(uint16_t* v)
{
    g_gld.vram = v;
    sw_renderer_rebind_vram(v);
    g_gr_textures->set_vram(v);
}

void rth_refresh_shadow(void)
{
    GlRtMode& m = g_rtm;
    m.scale = g_glr.out_scale;
    // A slot without a framebuffer is stored as -1, which keeps it distinct from a slot whose base
    // is 0.
    for (int i = 0; i < 4; i++) m.base[i] = g_glw.slot[i].fbo ? g_glw.slot[i].base : -1;
    m.wide_off = g_glw.off;
    m.wide_w = g_glw.w;
    m.area[0] = g_gld.area_x1, m.area[1] = g_gld.area_y1, m.area[2] = g_gld.area_x2, m.area[3] = g_gld.area_y2;
    m.cur = g_glw.cur ? 1 : 0;
}

// Asked at start and again at frame boundaries: a 0 there makes the emulation thread take the
// context, or keep it if already held, until the conditions clear.
int gl_rth_eligible(void)
{
    const GlRenderer& r = g_glr;
    if (!r.ctx || !r.raster_ok) return 0;
    if (r.depth24_skip_up || gpu_display_is_depth24()) return 0;
    if (g_psx_render_pass_active) return 0;
    // temporal blending paces presents itself on the emulation thread
    if (g_gli.enabled) return 0;
    if (psx_netplay_active()) return 0;
    return gr_backend() == GR_BACKEND_OPENGL ? 1 : 0;
}

int gl_rth_ctx(void*, int on)
{
    if (on) return psx_sdl_gl_make_current(g_glr.win, g_glr.ctx);
    if (rt_on_render_thread()) {
        rth_costs_taint();
        fg_context_leaving();
    }
    // Commands issued so far are submitted before the context is detached, as the next thread to
    // bind it builds on their results.
    if (gl.Flush) gl.Flush();
    psx_sdl_gl_make_current(g_glr.win, nullptr);
    return 1;
}

// Cheap to repeat: once taken, the context stays held until a frame boundary releases it, so later
// calls return 1 at the first test. A 0 means the context was not obtained and the public image
// was not bound.
int gl_renderer_render_thread_sync(const char* reason)
{
    if (!g_rtm.on || rt_on_render_thread() || rt_held()) return 1;
    if (!rt_acquire(reason)) {
        fprintf(stdout, "kelvanite: render thread: the context could not be taken (%s)\n", reason ? reason : "?");
        return 0;
    }
    copy_back();
    rth_bind_vram(g_rtm.vram_pub);
    return 1;
}

// Differs from the sync in never copying the private image back: the pixels already in the public
// copy stand. If the context is already held, the public image is bound again.
int gl_renderer_render_thread_take_public(const char* reason)
{
    if (!g_rtm.on || rt_on_render_thread() || rt_held()) {
        if (g_rtm.on && rt_held()) rth_bind_vram(g_rtm.vram_pub);
        return 1;
    }
    if (!rt_acquire(reason)) return 0;
    rth_bind_vram(g_rtm.vram_pub);
    return 1;
}

int gl_renderer_render_thread_start(int frames)
{
    GlRtMode& m = g_rtm;
    if (m.on) return 1;
    if (!gl_rth_eligible() || !g_gld.vram) return 0;
    uint16_t* priv = static_cast<uint16_t*>(malloc(kVramBytes));
    if (!priv) return 0;
    psx_sdl_set_hint("SDL_MAC_OPENGL_ASYNC_DISPATCH", "1");
    // Queued draws and pending uploads are settled against the old image first; the copy and the
    // rebinding that follow would otherwise miss them.
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    memcpy(priv, g_gld.vram, kVramBytes);
    m.vram_pub = g_gld.vram;
    m.vram_priv = priv;
    rth_refresh_shadow();
    m.env_flat_bd = m.env_vp_w = m.env_bg_full = -1;
    m.skipped_last = 0;
    rth_costs_reset();
    rth_bind_vram(priv);
    m.on = 1;
    if (m.pt_want && !gl_pt_on()) gl_pt_begin(m.pt_slots);
    const int n = frames < 1 ? 1 : frames > 8 ? 8 : frames;
    // frame generation draws its in-between frames on the tick
    fg_lists_restart();
    RenderThreadConfig c{kRingBytes, n, gl_rth_exec, gl_rth_ctx, nullptr, fg_tick};
    // On failure the steps are undone by hand. The back-end table needs no undoing, since it is
    // switched only after the thread has started.
    if (!rt_start(&c)) {
        if (gl_pt_on()) gl_pt_end();
        m.on = 0;
        rth_bind_vram(m.vram_pub);
        free(priv);
        m.vram_priv = nullptr;
        return 0;
    }
    switch_table();
    return 1;
}

void gl_renderer_render_thread_stop(void)
{
    GlRtMode& m = g_rtm;
    if (!m.on) return;
    // Read before rt_stop(). If the context was held, the public image may already have newer
    // pixels than the private one, and copying back would overwrite them.
    const bool held = rt_held() != 0;
    rt_stop();
    if (gl_pt_on()) gl_pt_end();
    if (!held) copy_back();
    m.on = 0;
    // The renderer, rasteriser and texture layer must leave the private image before it is freed,
    // or they would keep a dangling pointer.
    rth_bind_vram(m.vram_pub);
    free(m.vram_priv);
    m.vram_priv = nullptr;
    switch_table();
}

int gl_renderer_render_thread_active(void) { return g_rtm.on; }

void gl_renderer_render_thread_frame_boundary(void)
{
    GlRtMode& m = g_rtm;
    if (!m.on) return;
    // Held and eligible gives the context back; held and ineligible keeps it; not held and
    // ineligible takes it. The frame is ended in each case.
    if (rt_held()) {
        if (gl_rth_eligible()) {
            // the caller drew into the public copy meanwhile
            gl_flush_all(GL_SITE_PUBLIC);
            memcpy(m.vram_priv, m.vram_pub, kVramBytes);
            // The release comes last: after it the render thread may run at once, and it needs the
            // private image bound and the shadow already read from GL-side state.
            rth_bind_vram(m.vram_priv);
            rth_refresh_shadow();
            rt_release();
        }
    } else if (!gl_rth_eligible() && !rt_on_render_thread()) {
        gl_renderer_render_thread_sync("ineligible");
    }
    // Ownership is tested afresh because the branches above may have changed it; the frame marker
    // is recorded only while the context is not held.
    if (!rt_held() && m.measure) {
        const int32_t zero = 0;
        if (void* p = rt_cmd_begin(RK_FRAME, 0, 4)) {
            memcpy(p, &zero, 4);
            rt_cmd_commit();
        }
    }
    rt_frame_end();
}

// Only notes the request, with slots kept within 2 to 4; start reads both, so this call itself
// launches nothing.
void gl_renderer_set_present_thread(int on, int slots)
{
    g_rtm.pt_want = on ? 1 : 0;
    g_rtm.pt_slots = slots < 2 ? 2 : slots > 4 ? 4 : slots;
}

void gl_renderer_render_thread_measure(int on) { g_rtm.measure = on ? 1 : 0; }

// Writes a fragment without outer braces. The result is the length wanted, as snprintf counts it,
// so a value of size or more means the text was cut.
int gl_renderer_render_thread_json(char* buf, size_t size)
{
    if (!buf || !size) return 0;
    RenderThreadStats s{};
    rt_get_stats(&s);
    RenderAcquireEvent ev[16];
    const int ne = rt_acquire_events(ev, 16);
    typedef unsigned long long ull;
    int n = snprintf(buf, size,
                     "\"active\":%d,\"held\":%d,\"max_frames\":%d,\"records\":%llu,\"bytes\":%llu,"
                     "\"frames_produced\":%llu,\"frames_consumed\":%llu,\"presents\":%llu,\"presents_stale\":%llu,"
                     "\"acquires\":%llu,\"releases\":%llu,\"oversize\":%llu,\"backpressure_waits\":%llu,"
                     "\"backpressure_ms\":%.3f,\"ring_full_waits\":%llu,\"ring_full_ms\":%.3f,\"acquire_ms\":%.3f,"
                     "\"render_busy_ms\":%.3f,\"render_idle_ms\":%.3f,\"ring_high_water\":%llu,\"recent_acquires\":[",
                     g_rtm.on, s.held, s.max_frames, (ull)s.records, (ull)s.bytes, (ull)s.frames_produced,
                     (ull)s.frames_consumed, (ull)g_rtm.presents, (ull)g_rtm.presents_stale, (ull)s.acquires,
                     (ull)s.releases, (ull)s.oversize, (ull)s.backpressure_waits, s.backpressure_ns / 1e6,
                     (ull)s.ring_full_waits, s.ring_full_ns / 1e6, s.acquire_ns / 1e6, s.render_busy_ns / 1e6,
                     s.render_idle_ns / 1e6, (ull)s.ring_high_water);
    // Because n can pass size after a cut, it is tested before each append; otherwise size - n
    // would wrap to a huge unsigned length.
    for (int i = 0; i < ne && n > 0 && (size_t)n < size; i++)
        n += snprintf(buf + n, size - (size_t)n, "%s{\"frame\":%llu,\"wait_us\":%.1f,\"reason\":\"%s\"}",
                      i ? "," : "", (ull)ev[i].frame, ev[i].wait_ns / 1000.0, ev[i].reason);
    if (n > 0 && (size_t)n < size) n += snprintf(buf + n, size - (size_t)n, "],");
    if (n > 0 && (size_t)n < size) n += gl_renderer_present_thread_json(buf + n, size - (size_t)n);
    return n;
}
