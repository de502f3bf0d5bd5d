// The render thread's entries in the host's rows (host_gl_rt_wiring.h).
// The presenter entries the host calls on the emulation thread take the GL
// context from the render thread first when it runs; presents themselves
// are recorded by the renderer.
#include "host/present/host_gl_rt_wiring.h"

#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/video/video_neighbours.h"

namespace {

// Puts the render thread between the host and the presenter's table entries. Installing copies
// each row in force twice: one copy is kept as the inner row, the other gets the wrappers and
// becomes the row in force. A wrapper first asks the renderer to sync and calls the inner entry
// only if that succeeds. The cost and ring entries translate the renderer's records into the
// host's. These copies are static because the tables store only pointers to them.
HostGlPresentNeighbours s_present;
HostGlCadenceNeighbours s_cadence;
HostGlStatsNeighbours s_stats;
HostVideoNeighbours s_video;
// the entries as the presenter installed them
HostGlPresentNeighbours s_inner;
HostGlCadenceNeighbours s_inner_cadence;
HostGlStatsNeighbours s_inner_stats;
HostVideoNeighbours s_inner_video;

void sync_cpu()
{
    // When the sync answers 0 the inner call is skipped without a report, since the caller gets no
    // result.
    if (gl_renderer_render_thread_sync("sync_cpu")) s_inner.gl_sync_cpu();
}
void flush_uploads()
{
    if (gl_renderer_render_thread_sync("flush_cpu_uploads")) s_inner.gl_flush_cpu_uploads();
}
void restage()
{
    // the load replaced the CPU copy: it is the truth now
    if (gl_renderer_render_thread_take_public("restage_vram")) s_inner.gl_restage_vram_after_savestate();
}
void scanlines(int on, float strength)
{
    if (gl_renderer_render_thread_sync("set_scanlines")) s_inner.gl_set_scanlines(on, strength);
}
void swap_interval(int interval)
{
    if (gl_renderer_render_thread_sync("set_swap_interval")) s_inner_cadence.gl_set_swap_interval(interval);
}
int step_scale(int level)
{
    // A failed sync answers 0, the same as the neutral row's entry, so the caller sees a step that
    // did not happen.
    return gl_renderer_render_thread_sync("step_internal_scale_now") ? s_inner_stats.gl_step_internal_scale_now(level)
                                                                      : 0;
}
int scale_live(int scale)
{
    return gl_renderer_render_thread_sync("set_internal_scale_live") ? s_inner_video.gl_set_internal_scale_live(scale)
                                                                     : 0;
}
void present_probe_reset()
{
    if (gl_renderer_render_thread_sync("present_probe_reset")) s_inner_stats.gl_present_probe_reset();
}

void costs(HostGlRenderCosts* out)
{
    if (!out) return;
    // The record is filled by position, so the order of its fields matters: cost_ns lands in
    // render_ns, and c.frames is used twice, for frames and for frames_measured.
    GlRenderCosts c{};
    gl_renderer_render_thread_costs(&c);
    *out = HostGlRenderCosts{c.frames, c.cost_ns, c.cpu_ns, c.gpu_ns, c.frames, c.gpu_frames, c.dropped};
}

void ring(HostGlRingStats* out)
{
    if (!out) return;
    HostGlRingStats r{};
    RenderThreadStats f{};
    rt_get_stats(&f);
    r.busy_ns = f.render_busy_ns;
    r.queue_wait_ns = f.ring_full_ns;
    r.active = gl_renderer_render_thread_active();
    *out = r;
}

} // namespace

void host_gl_rt_wiring_install(void)
{
    // The inner copy must be taken before the wrappers go in. Install once over the presenter's
    // own rows: if the row in force already held these wrappers, they would be saved as the inner
    // entries and sync_cpu would call itself.
    s_inner = *host_gl_present_neighbours();
    s_present = s_inner;
    s_present.gl_sync_cpu = sync_cpu;
    s_present.gl_flush_cpu_uploads = flush_uploads;
    s_present.gl_restage_vram_after_savestate = restage;
    s_present.gl_set_scanlines = scanlines;
    host_gl_present_neighbours_set(&s_present);

    s_inner_cadence = *host_gl_cadence_neighbours();
    s_cadence = s_inner_cadence;
    s_cadence.gl_set_swap_interval = swap_interval;
    // These four go in directly, without a sync in front, as they ask about or control the render
    // thread itself.
    s_cadence.gl_render_thread_running = gl_renderer_render_thread_active;
    s_cadence.gl_set_present_thread = gl_renderer_set_present_thread;
    s_cadence.gl_start_render_thread = gl_renderer_render_thread_start;
    s_cadence.gl_render_thread_frame_boundary = gl_renderer_render_thread_frame_boundary;
    host_gl_cadence_neighbours_set(&s_cadence);

    s_inner_stats = *host_gl_stats_neighbours();
    s_stats = s_inner_stats;
    s_stats.gl_step_internal_scale_now = step_scale;
    s_stats.gl_present_probe_reset = present_probe_reset;
    s_stats.gl_render_thread_measure = gl_renderer_render_thread_measure;
    s_stats.gl_render_thread_costs = costs;
    s_stats.gl_ring_stats = ring;
    host_gl_stats_neighbours_set(&s_stats);

    // Only the live scale is wrapped in the video row; its other entries pass through as they
    // were.
    s_inner_video = *host_video_neighbours();
    s_video = s_inner_video;
    s_video.gl_set_internal_scale_live = scale_live;
    host_video_neighbours_set(&s_video);
}
