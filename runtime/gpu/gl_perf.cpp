// Per-frame cost aggregates of the OpenGL renderer: two timestamp queries
// per presented frame (start and end of the present) in a small ring,
// harvested in order once the GPU has them, so nothing ever waits on the
// GPU; the scene's span runs from the previous frame's end stamp. Wall
// times and the frame's counter deltas are taken at the present and held
// with the frame's queries until they are folded.
#include "gpu/gl_perf.h"

#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "platform/psx_clock.h"

uint64_t g_gl_perf_mirror_passes;

namespace {

constexpr uint32_t kSlots = 16;

// The counters a frame's deltas are taken from.
struct Counters {
    uint64_t prims, passes, batches, sets, fbos;
};

struct Frame {
    int cls;
    int chained; // the frame before it was timed too: its end stamp starts this scene
    double total_ms, emu_ms, wall_ms;
    Counters d;
};

struct Perf {
    int qok = -1;
    unsigned q[2 * kSlots];
    Frame f[kSlots];
    uint32_t head, tail;
    int open;        // between begin and end; 2 when a slot was taken
    int last_pushed; // the previous present was timed
    uint64_t w_begin, w_last_end;
    uint64_t t_last_end;
    int t_last_valid;
    Counters last;
    GlPerfAggregate agg[2];
};
Perf P;

Counters now_counters()
{
    return Counters{g_gld.scene_prims, g_gl_perf_mirror_passes, g_glbs.total, (uint64_t)(uint32_t)g_glw.sets,
                    (uint64_t)g_glw.fbo_creates};
}

// A counter that went back (its owner was reset) counts from zero.
uint64_t delta(uint64_t now, uint64_t before) { return now >= before ? now - before : now; }

double ms(uint64_t ns) { return (double)ns / 1e6; }

void fold(const Frame& f, uint64_t scene_ns, uint64_t present_ns)
{
    GlPerfAggregate& a = P.agg[f.cls ? 1 : 0];
    const double scene = ms(scene_ns), present = ms(present_ns);
    a.n++;
    a.total_ms_sum += f.total_ms;
    if (f.total_ms > a.total_ms_max) a.total_ms_max = f.total_ms;
    a.emu_cpu_ms_sum += f.emu_ms;
    a.present_wall_ms_sum += f.wall_ms;
    a.scene_gpu_ms_sum += scene;
    if (scene > a.scene_gpu_ms_max) a.scene_gpu_ms_max = scene;
    a.present_gpu_ms_sum += present;
    if (present > a.present_gpu_ms_max) a.present_gpu_ms_max = present;
    a.prims_sum += (double)f.d.prims;
    a.mirror_passes_sum += (double)f.d.passes;
    a.batches_sum += (double)f.d.batches;
    a.wide_sets_sum += (double)f.d.sets;
    a.fbo_creates_sum += (double)f.d.fbos;
}

// Collects results in order, leaving the newest keep frames: asking after
// a query the GPU has not been handed yet makes some drivers flush.
void harvest(uint32_t keep)
{
    if (P.qok != 1) return;
    while (P.head - P.tail > keep) {
        const uint32_t s = P.tail % kSlots;
        GLuint64 avail0 = 0, avail1 = 0;
        gl.GetQueryObjectui64v(P.q[2 * s + 1], GL_QUERY_RESULT_AVAILABLE, &avail1);
        if (!avail1) break;
        gl.GetQueryObjectui64v(P.q[2 * s], GL_QUERY_RESULT_AVAILABLE, &avail0);
        if (!avail0) break;
        GLuint64 t0 = 0, t1 = 0;
        gl.GetQueryObjectui64v(P.q[2 * s], GL_QUERY_RESULT, &t0);
        gl.GetQueryObjectui64v(P.q[2 * s + 1], GL_QUERY_RESULT, &t1);
        const Frame& f = P.f[s];
        if (f.chained && P.t_last_valid)
            fold(f, t0 > P.t_last_end ? t0 - P.t_last_end : 0, t1 > t0 ? t1 - t0 : 0);
        P.t_last_end = t1;
        P.t_last_valid = 1;
        P.tail++;
    }
}

bool queries_ready()
{
    if (P.qok < 0) {
        P.qok = gl.GenQueries && gl.QueryCounter && gl.GetQueryObjectui64v ? 1 : 0;
        if (P.qok) gl.GenQueries(2 * kSlots, P.q);
    }
    return P.qok == 1;
}

void merge(GlPerfAggregate* out, const GlPerfAggregate& a)
{
    out->n += a.n;
    out->total_ms_sum += a.total_ms_sum;
    if (a.total_ms_max > out->total_ms_max) out->total_ms_max = a.total_ms_max;
    out->emu_cpu_ms_sum += a.emu_cpu_ms_sum;
    out->present_wall_ms_sum += a.present_wall_ms_sum;
    out->scene_gpu_ms_sum += a.scene_gpu_ms_sum;
    if (a.scene_gpu_ms_max > out->scene_gpu_ms_max) out->scene_gpu_ms_max = a.scene_gpu_ms_max;
    out->present_gpu_ms_sum += a.present_gpu_ms_sum;
    if (a.present_gpu_ms_max > out->present_gpu_ms_max) out->present_gpu_ms_max = a.present_gpu_ms_max;
    out->prims_sum += a.prims_sum;
    out->mirror_gpu_ms_sum += a.mirror_gpu_ms_sum;
    if (a.mirror_gpu_ms_max > out->mirror_gpu_ms_max) out->mirror_gpu_ms_max = a.mirror_gpu_ms_max;
    out->mirror_passes_sum += a.mirror_passes_sum;
    out->cpu_flush_ms_sum += a.cpu_flush_ms_sum;
    out->cpu_wide_ms_sum += a.cpu_wide_ms_sum;
    out->batches_sum += a.batches_sum;
    out->wide_sets_sum += a.wide_sets_sum;
    out->fbo_creates_sum += a.fbo_creates_sum;
}

} // namespace

void gl_perf_present_begin(void)
{
    if (!g_glr.ctx) return;
    P.w_begin = psx_host_time_ns();
    P.open = 1;
    if (!queries_ready() || P.head - P.tail >= kSlots) return;
    gl.QueryCounter(P.q[2 * (P.head % kSlots)], GL_TIMESTAMP);
    P.open = 2;
}

void gl_perf_present_end(int wide)
{
    if (!P.open) return;
    const uint64_t now = psx_host_time_ns();
    const Counters c = now_counters();
    const int timed = P.open == 2;
    P.open = 0;
    if (timed) {
        const uint32_t s = P.head % kSlots;
        gl.QueryCounter(P.q[2 * s + 1], GL_TIMESTAMP);
        Frame& f = P.f[s];
        f.cls = wide ? 1 : 0;
        f.chained = P.last_pushed && P.w_last_end != 0;
        f.total_ms = ms(now - P.w_last_end);
        f.emu_ms = ms(P.w_begin > P.w_last_end ? P.w_begin - P.w_last_end : 0);
        f.wall_ms = ms(now - P.w_begin);
        f.d = Counters{delta(c.prims, P.last.prims), delta(c.passes, P.last.passes), delta(c.batches, P.last.batches),
                       delta(c.sets, P.last.sets), delta(c.fbos, P.last.fbos)};
        P.head++;
    }
    P.last_pushed = timed;
    P.w_last_end = now;
    P.last = c;
    harvest(2);
}

void gl_perf_reset(void) { P = Perf{}; }

uint64_t gl_renderer_perf_aggregate(int cls, GlPerfAggregate* out)
{
    gl_renderer_render_thread_sync("perf_aggregate");
    if (g_glr.ctx) harvest(0);
    GlPerfAggregate a{};
    if (cls == 0 || cls == 1)
        a = P.agg[cls];
    else {
        merge(&a, P.agg[0]);
        merge(&a, P.agg[1]);
    }
    if (out) *out = a;
    return a.n;
}

uint64_t gl_renderer_perf_prim_split(double* share)
{
    gl_renderer_render_thread_sync("perf_prim_split");
    const uint64_t n = g_gld.scene_prims;
    if (share) *share = n ? (double)g_gld.scene_prims_tex / (double)n : 0.0;
    return n;
}
