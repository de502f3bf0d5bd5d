// "frame_perf": the OpenGL renderer's per-frame costs averaged over all
// timed frames and split by frame class (wide canvas or 4:3), with the
// textured share of the scene's primitives and the batch counters. The
// mirror passes' GPU time and the CPU flush and wide times have no
// measurement of their own in this renderer and read 0.
#include "host/present/present_perf_commands.h"

#include <stdint.h>

#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "gpu/gl_perf.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_settings.h"

namespace {

// Builds one JSON reply from three aggregates of the renderer: all frames, wide frames and 4:3
// frames. handle_frame_perf fetches the overall one before it begins the reply, so that without
// samples it can send an error instead; the add functions then each append one object to the same
// DebugReply. The aggregates hold sums and a frame count, and this function forms the averages,
// giving 0 for a class with no frames where a division would fail.
double avg(double sum, uint64_t n) { return n ? sum / (double)n : 0.0; }

// 1000 x ms / count: microseconds per item, 0 with no items.
double per_us(double ms, double count) { return count > 0 ? 1000.0 * ms / count : 0.0; }

// Starts with a comma, as the other two do, so it can only follow a member already in the reply.
// The frame count is left out because the handler prints it as "samples".
void add_all(DebugReply& r, const GlPerfAggregate& a)
{
    const uint64_t n = a.n;
    r.add(",\"all\":{\"total_ms_avg\":%.3f,\"total_ms_max\":%.3f,\"emu_cpu_ms_avg\":%.3f,\"present_wall_ms_avg\":%.3f,"
          "\"scene_gpu_ms_avg\":%.3f,\"scene_gpu_ms_max\":%.3f,\"present_gpu_ms_avg\":%.3f,\"present_gpu_ms_max\":%.3f,"
          "\"prims_avg\":%.0f}",
          avg(a.total_ms_sum, n), a.total_ms_max, avg(a.emu_cpu_ms_sum, n), avg(a.present_wall_ms_sum, n),
          avg(a.scene_gpu_ms_sum, n), a.scene_gpu_ms_max, avg(a.present_gpu_ms_sum, n), a.present_gpu_ms_max,
          avg(a.prims_sum, n));
}

void add_wide(DebugReply& r, const GlPerfAggregate& a)
{
    const uint64_t n = a.n;
    // Both averages share the same n, so their ratio equals that of the sums. A scene of 4 ms with
    // 2000 primitives gives a per_prim_us of 2.
    const double scene = avg(a.scene_gpu_ms_sum, n), prims = avg(a.prims_sum, n);
    const double mirror = avg(a.mirror_gpu_ms_sum, n), passes = avg(a.mirror_passes_sum, n);
    // The scene time without the mirror part, held at 0 so that it cannot turn negative. 5.0 and
    // 1.5 ms give 3.5; with a mirror time of 0 it equals the scene time.
    const double canon = scene > mirror ? scene - mirror : 0.0;
    r.add(",\"wide_16_9\":{\"n\":%llu,\"total_ms_avg\":%.3f,\"emu_cpu_ms_avg\":%.3f,\"scene_gpu_ms_avg\":%.3f,"
          "\"scene_gpu_ms_max\":%.3f,\"present_gpu_ms_avg\":%.3f,\"prims_avg\":%.0f,\"per_prim_us\":%.3f,"
          "\"mirror_gpu_ms_avg\":%.3f,\"mirror_gpu_ms_max\":%.3f,\"canon_gpu_ms_avg\":%.3f,\"mirror_passes_avg\":%.1f,"
          "\"mirror_pass_us\":%.3f,\"cpu_flush_ms_avg\":%.3f,\"cpu_wide_ms_avg\":%.3f,\"batches_avg\":%.1f,"
          "\"wide_sets_avg\":%.1f,\"fbo_creates_avg\":%.2f}",
          (unsigned long long)n, avg(a.total_ms_sum, n), avg(a.emu_cpu_ms_sum, n), scene, a.scene_gpu_ms_max,
          avg(a.present_gpu_ms_sum, n), prims, per_us(scene, prims), mirror, a.mirror_gpu_ms_max, canon, passes,
          per_us(mirror, passes), avg(a.cpu_flush_ms_sum, n), avg(a.cpu_wide_ms_sum, n), avg(a.batches_sum, n),
          avg(a.wide_sets_sum, n), avg(a.fbo_creates_sum, n));
}

// Carries a subset of the wide object's figures, without the mirror, wide-path and
// framebuffer-creation ones.
void add_43(DebugReply& r, const GlPerfAggregate& a)
{
    const uint64_t n = a.n;
    const double scene = avg(a.scene_gpu_ms_sum, n), prims = avg(a.prims_sum, n);
    r.add(",\"a4_3\":{\"n\":%llu,\"total_ms_avg\":%.3f,\"emu_cpu_ms_avg\":%.3f,\"scene_gpu_ms_avg\":%.3f,"
          "\"scene_gpu_ms_max\":%.3f,\"present_gpu_ms_avg\":%.3f,\"prims_avg\":%.0f,\"per_prim_us\":%.3f,"
          "\"cpu_flush_ms_avg\":%.3f,\"batches_avg\":%.1f}",
          (unsigned long long)n, avg(a.total_ms_sum, n), avg(a.emu_cpu_ms_sum, n), scene, a.scene_gpu_ms_max,
          avg(a.present_gpu_ms_sum, n), prims, per_us(scene, prims), avg(a.cpu_flush_ms_sum, n),
          avg(a.batches_sum, n));
}

} // namespace

extern "C" void handle_frame_perf(int id, const char*)
{
    GlPerfAggregate all{}, wide{}, a43{};
    if (!gl_renderer_perf_aggregate(-1, &all))
        return debug_server_send_error(id, "no frame_perf samples (GL timer queries unavailable, or no GL frames yet)");
    // The first argument picks the class: 1 wide, 0 4:3, and -1 above for all frames. These
    // results are not checked, because both structs start zeroed and a class may well have no
    // frames.
    gl_renderer_perf_aggregate(1, &wide);
    gl_renderer_perf_aggregate(0, &a43);
    double tex = 0;
    gl_renderer_perf_prim_split(&tex);
    // The renderer receives only a pointer, so this length and the loop bound below have to agree
    // with the number of counters it writes.
    uint64_t batch[9] = {};
    gl_renderer_batch_diag(batch);
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    r.add(",\"samples\":%llu,\"wide_frames\":%llu,\"frames_4_3\":%llu,\"tex_frac\":%.3f,\"ws_ablate\":%d,\"batch_diag\":[",
          (unsigned long long)all.n, (unsigned long long)wide.n, (unsigned long long)a43.n, tex,
          gl_renderer_get_ws_ablate());
    for (int i = 0; i < 9; i++) r.add("%s%llu", i ? "," : "", (unsigned long long)batch[i]);
    r.add("]");
    add_all(r, all);
    add_wide(r, wide);
    add_43(r, a43);
    r.send();
}
