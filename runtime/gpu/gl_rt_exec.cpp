// The render thread's record executor: each record's widescreen class is
// published for the draw code while it runs, the frame-cost window opens
// at a frame's first record and closes at its frame-boundary record, and
// the recorded operation runs on GL_BACKEND with the recorded arguments.
#include <string.h>

#include <atomic>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"

// Replays ring records on the GL thread and measures what each frame costs. gl_rth_exec is the
// entry: it publishes the record's class bits, opens a cost window if none is open, and passes the
// payload to rth_dispatch, which reads it word by word in the order the recorder wrote it. A frame
// record closes the window. CPU time is known at once, but a GPU timer result arrives later, so
// frames with a query wait in a ring of eight slots until harvest can read them. Taint, pause and
// reset let other code spoil, interrupt or abandon the open window.
void gl_rt_hd_note_direct(int kind, int a, int b, int c, int d, int e, int f);

namespace {

const RenderBackend& D = GL_BACKEND;

// ---- frame costs ----

constexpr int kQSlots = 8;

// State of the open window, the timer-query ring and the running totals. head and tail run freely:
// head - tail is the number of queries still unread and the low three bits pick the slot, which
// stays right when the counters wrap because 8 divides 2^32. The totals are atomic so that they
// can be read while records run.
struct Costs {
    // -1 until the first window decides, then 1 when timer queries are used and 0 when they are
    // not.
    int qok = -1;
    unsigned q[kQSlots]{};
    // CPU time of the frame whose query sits in the same slot, kept until the GPU result arrives.
    uint64_t slot_cpu[kQSlots]{};
    uint32_t head = 0, tail = 0;
    int open = 0, has_q = 0, taint = 0, paused = 0;
    uint64_t t0 = 0, idle0 = 0, pause_t = 0, excluded = 0;
    std::atomic<uint64_t> frames{0}, cost_ns{0}, cpu_ns{0}, gpu_ns{0}, gpu_frames{0}, dropped{0};
    double real_ema = 0, real_gpu_ema = 0;
};
Costs C;

// The first sample seeds the average, later ones weigh a tenth: 0.010 and then 0.020 gives 0.011.
// An average of 0 counts as unset.
void ema(double* avg, double sample) { *avg = *avg > 0 ? 0.9 * *avg + 0.1 * sample : sample; }

void open_window()
{
    // Decided here and not at start-up because creating queries needs a current GL context. A
    // switch text beginning with 0 turns the timer off.
    if (C.qok < 0) {
        const char* t = psx_switch_text(PSX_SW_DYNRES_GPU_TIMER);
        const bool off = t && t[0] == '0';
        C.qok = gl.GenQueries && gl.BeginQuery && gl.EndQuery && gl.GetQueryObjectui64v && !off ? 1 : 0;
        if (C.qok) gl.GenQueries(kQSlots, C.q);
    }
    C.open = 1;
    C.taint = 0;
    C.t0 = rt_now_ns();
    C.idle0 = rt_render_idle_ns();
    C.excluded = 0;
    C.paused = 0;
    C.has_q = 0;
    // With eight queries unread every slot is taken, and beginning another would overwrite a
    // result not yet read. Such a frame is measured by CPU time alone.
    if (C.qok == 1 && C.head - C.tail <= 7) {
        C.has_q = 1;
        gl.BeginQuery(GL_TIME_ELAPSED, C.q[C.head & 7]);
    }
}

void harvest()
{
    while (C.tail != C.head) {
        const unsigned q = C.q[C.tail & 7];
        GLuint64 avail = 0;
        gl.GetQueryObjectui64v(q, GL_QUERY_RESULT_AVAILABLE, &avail);
        // Asking for a result that is not ready would stall until the GPU finishes. Queries
        // complete in order, so the first unready one ends the loop and the rest wait for a later
        // frame.
        if (!avail) break;
        GLuint64 ns = 0;
        gl.GetQueryObjectui64v(q, GL_QUERY_RESULT, &ns);
        const uint64_t cpu = C.slot_cpu[C.tail & 7];
        C.cpu_ns += cpu;
        C.gpu_ns += ns;
        C.gpu_frames += 1;
        // CPU and GPU work overlap, so a frame costs the longer of the two: 6 ms of CPU and 9 ms
        // of GPU add 9 ms, not 15.
        C.cost_ns += cpu > ns ? cpu : ns;
        C.frames += 1;
        ema(&C.real_ema, cpu / 1e9);
        ema(&C.real_gpu_ema, (double)ns / 1e9);
        C.tail++;
    }
}

void close_window()
{
    C.open = 0;
    if (C.taint) {
        // the context changed hands meanwhile: the frame is not measured
        if (C.has_q) {
            // The query still has to be ended before another can begin. Moving tail up to head
            // then discards its result, together with any older ones still unread.
            gl.EndQuery(GL_TIME_ELAPSED);
            C.head++;
            C.tail = C.head;
        }
        C.dropped += 1;
        return;
    }
    const uint64_t now = rt_now_ns();
    const uint64_t idle = rt_render_idle_ns() - C.idle0;
    const uint64_t span = now - C.t0;
    const uint64_t off = idle + C.excluded;
    // Time spent waiting for records and time between pause and resume are taken out: a 16 ms span
    // with 5 ms idle and 1 ms excluded gives 10 ms. The comparison keeps the unsigned subtraction
    // from wrapping.
    const uint64_t cpu = span > off ? span - off : 0;
    if (C.has_q) {
        gl.EndQuery(GL_TIME_ELAPSED);
        // the frame's work goes to the GPU now: its result is ready for a
        // later frame's harvest even without a swap between
        gl.Flush();
        // The CPU time must be stored before head moves on, since harvest reads it through the
        // same slot. The frame enters the totals there, not here.
        C.slot_cpu[C.head & 7] = cpu;
        C.head++;
    } else {
        // With no query there is nothing to wait for, so the frame is counted now with its CPU
        // time as its cost; gpu_frames does not move.
        C.cpu_ns += cpu;
        C.cost_ns += cpu;
        C.frames += 1;
        ema(&C.real_ema, cpu / 1e9);
    }
    if (C.qok == 1) harvest();
}

// ---- dispatch ----

int32_t w(const uint8_t* p, int i)
{
    int32_t v;
    memcpy(&v, p + 4 * i, 4);
    return v;
}
float f(const uint8_t* p, int i)
{
    float v;
    memcpy(&v, p + 4 * i, 4);
    return v;
}
uint16_t lo(const uint8_t* p, int i) { return (uint16_t)(w(p, i) & 0xFFFF); }

} // namespace

// Rebuilds a triangle from its words, or returns 0 and leaves out untouched for another kind or a
// short payload. The table holds the words per kind: RK_TEX_TRI needs 15, so 60 bytes. Indexing it
// by kind - RK_FLAT_TRI relies on the four triangle kinds being consecutive and in this order.
int rth_decode_triangle(int kind, const uint8_t* p, uint32_t bytes, GrTriangle* out)
{
    static const uint32_t kWords[4] = {7, 9, 15, 19};
    if (kind < RK_FLAT_TRI || kind > RK_SHADED_TEX_TRI || bytes < 4 * kWords[kind - RK_FLAT_TRI]) return 0;
    switch (kind) {
    case RK_FLAT_TRI: *out = gr_flat_record(w(p, 0), w(p, 1), w(p, 2), w(p, 3), w(p, 4), w(p, 5), lo(p, 6)); break;
    case RK_GOURAUD_TRI:
        *out = gr_gouraud_record(w(p, 0), w(p, 1), (uint32_t)w(p, 2), w(p, 3), w(p, 4), (uint32_t)w(p, 5), w(p, 6),
                                 w(p, 7), (uint32_t)w(p, 8));
        break;
    case RK_TEX_TRI:
        *out = gr_textured_record(w(p, 0), w(p, 1), w(p, 2), w(p, 3), 0, w(p, 4), w(p, 5), w(p, 6), w(p, 7), 0,
                                  w(p, 8), w(p, 9), w(p, 10), w(p, 11), 0, w(p, 12), w(p, 13), lo(p, 14), 0);
        break;
    default:
        *out = gr_textured_record(w(p, 0), w(p, 1), w(p, 2), w(p, 3), (uint32_t)w(p, 4), w(p, 5), w(p, 6), w(p, 7),
                                  w(p, 8), (uint32_t)w(p, 9), w(p, 10), w(p, 11), w(p, 12), w(p, 13),
                                  (uint32_t)w(p, 14), w(p, 15), w(p, 16), lo(p, 17), w(p, 18));
        break;
    }
    return 1;
}

// Each case must read exactly the words its slot in GL_RT_BACKEND wrote. A new or reordered
// argument there has to be matched here, as the compiler cannot see a mismatch.
void rth_dispatch(int kind, const uint8_t* p, uint32_t bytes)
{
    switch (kind) {
    case RK_SEMI: D.set_semi_transparency(w(p, 0), w(p, 1)); break;
    case RK_MASK: D.set_mask_bits(w(p, 0), w(p, 1)); break;
    case RK_TEX_WINDOW: D.set_texture_window((uint32_t)w(p, 0)); break;
    case RK_MODULATION: D.set_color_modulation(w(p, 0), w(p, 1), w(p, 2), w(p, 3)); break;
    case RK_PRECISE: D.set_precise_triangle(w(p, 0), w(p, 1), w(p, 2), w(p, 3), w(p, 4), w(p, 5), w(p, 6)); break;
    case RK_PERSPECTIVE: D.set_perspective_triangle(w(p, 0), f(p, 1), f(p, 2), f(p, 3)); break;
    case RK_DEPTH: D.set_depth_triangle(w(p, 0), f(p, 1), f(p, 2), f(p, 3)); break;
    case RK_DITHER: D.set_dither(w(p, 0) != 0); break;
    case RK_FILL: D.fill_rect(w(p, 0), w(p, 1), w(p, 2), w(p, 3), lo(p, 4)); break;
    case RK_COPY: D.copy_rect(w(p, 0), w(p, 1), w(p, 2), w(p, 3), w(p, 4), w(p, 5)); break;
    case RK_FLAT_TRI:
    case RK_GOURAUD_TRI:
    case RK_TEX_TRI:
    case RK_SHADED_TEX_TRI: {
        GrTriangle t;
        if (!rth_decode_triangle(kind, p, bytes, &t)) break;
        if (kind == RK_FLAT_TRI) D.draw_flat_triangle(&t);
        else if (kind == RK_GOURAUD_TRI) D.draw_gouraud_triangle(&t);
        else if (kind == RK_TEX_TRI) D.draw_textured_triangle(&t);
        else D.draw_shaded_textured_triangle(&t);
        break;
    }
    case RK_FLAT_RECT: D.draw_flat_rect(w(p, 0), w(p, 1), w(p, 2), w(p, 3), lo(p, 4)); break;
    case RK_TEX_RECT:
        D.draw_textured_rect(w(p, 0), w(p, 1), w(p, 2), w(p, 3), w(p, 4), w(p, 5), w(p, 6), w(p, 7), lo(p, 8));
        break;
    case RK_TEX_RECT_SCALED:
        D.draw_textured_rect_scaled(w(p, 0), w(p, 1), w(p, 2), w(p, 3), w(p, 4), w(p, 5), w(p, 6), w(p, 7), w(p, 8),
                                    w(p, 9), lo(p, 10));
        break;
    case RK_LINE: D.draw_line(w(p, 0), w(p, 1), w(p, 2), w(p, 3), lo(p, 4)); break;
    case RK_SHADED_LINE:
        D.draw_shaded_line(w(p, 0), w(p, 1), (uint32_t)w(p, 2), w(p, 3), w(p, 4), (uint32_t)w(p, 5));
        break;
    case RK_VRAM_WRITE: D.vram_write(w(p, 0), w(p, 1), lo(p, 2)); break;
    case RK_UPLOAD: {
        const int x = w(p, 0), y = w(p, 1), uw = w(p, 2), uh = w(p, 3);
        // The size is worked out in 64 bits from the recorded rectangle: 4 x 2 pixels need 16 + 16
        // = 32 bytes. Padding is not counted, as bytes is the payload as requested.
        const bool px = uw >= 1 && uh >= 1 && bytes >= 16 + 2ull * (uint64_t)uw * (uint64_t)uh;
        // a record without its pixels uploads nothing (the payload is
        // 16 bytes exactly when the rectangle is empty)
        if (px) D.vram_transfer_in(x, y, uw, uh, reinterpret_cast<const uint16_t*>(p + 16));
        break;
    }
    case RK_DRAW_AREA: D.set_draw_area(w(p, 0), w(p, 1), w(p, 2), w(p, 3)); break;
    case RK_DRAW_OFFSET: D.set_draw_offset(w(p, 0), w(p, 1)); break;
    case RK_WIDE_CONFIGURE: D.wide_configure(w(p, 0), w(p, 1)); break;
    case RK_WIDE_VIEW: D.wide_set_view(w(p, 0), w(p, 1), w(p, 2), w(p, 3)); break;
    case RK_WIDE_TARGET: D.wide_set_target(w(p, 0)); break;
    case RK_WIDE_TARGET_OFF: D.wide_disable_target(); break;
    case RK_WIDE_CLEAR: D.wide_clear(w(p, 0), w(p, 1), w(p, 2), lo(p, 3)); break;
    case RK_WIDE_CLEAR_MARGINS: D.wide_clear_margins(w(p, 0), w(p, 1), w(p, 2), lo(p, 3), w(p, 4)); break;
    case RK_PROJECTED_TRI: {
        // the vertices are copied out: the payload is only 4-byte aligned
        double v[24];
        if (bytes < sizeof v + 24) break;
        memcpy(v, p, sizeof v);
        const uint8_t* a = p + sizeof v;
        // The page and CLUT words are cut to 16 bits here; raw, semi and perspective pass whole.
        D.draw_projected_triangle(v, lo(a, 0), lo(a, 1), lo(a, 2), w(a, 3), w(a, 4), w(a, 5));
        break;
    }
    case RK_INTERP_SUSPEND: gl_renderer_set_interpolation_suspended(w(p, 0)); break;
    case RK_PRESENT_VRAM:
    case RK_PRESENT_WIDE: rth_present_payload(kind, p, bytes); break;
    case RK_WIDE_ENV:
        // Takes effect for the records after it, which is why the recorder queues it ahead of the
        // draw that needs it.
        g_rthx.flat_bd = w(p, 0), g_rthx.vp_w = w(p, 1), g_rthx.bg_full = w(p, 2);
        break;
    case RK_FBO_PEEK: {
        // the address is the renderer's own buffer (gl_renderer_fbo_peek_deferred)
        uint64_t a;
        // The destination follows the four rectangle words, at byte 16.
        memcpy(&a, p + 16, 8);
        gl_renderer_fbo_peek(w(p, 0), w(p, 1), w(p, 2), w(p, 3), reinterpret_cast<uint16_t*>((uintptr_t)a));
        break;
    }
    case RK_HD_NOTE: gl_rt_hd_note_direct(w(p, 0), w(p, 1), w(p, 2), w(p, 3), w(p, 4), w(p, 5), w(p, 6)); break;
    case RK_WIDE_FEEDBACK:
        D.wide_feedback_rect(w(p, 0), w(p, 1), w(p, 2), w(p, 3), w(p, 4), w(p, 5), w(p, 6), w(p, 7), w(p, 8), w(p, 9),
                             w(p, 10), w(p, 11));
        break;
    case RK_PALETTE_SET:
        if (bytes >= sizeof(GrPaletteCache)) {
            GrPaletteCache c;
            memcpy(&c, p, sizeof c);
            D.palette_cache_set(&c);
        }
        break;
    default: break; // kinds without an action here, and unknown ones
    }
}


// Marks the open window as not measurable; close_window then counts the frame as dropped. With no
// window open there is nothing to spoil.
void rth_costs_taint(void)
{
    if (C.open) C.taint = 1;
}

// Stops the clock for work that should not count towards the frame. A second pause before a resume
// changes nothing, so the first start time stands.
void rth_costs_pause(void)
{
    if (!C.open || C.paused) return;
    C.paused = 1;
    C.pause_t = rt_now_ns();
    // one time-elapsed query runs at a time: the frame's own is given up
    // and the frame counts its CPU time only
    if (C.has_q) {
        gl.EndQuery(GL_TIME_ELAPSED);
        // Clearing this sends close_window down its CPU-only branch and keeps the query from being
        // ended twice. As head has not moved, the slot is used again by the next query.
        C.has_q = 0;
    }
}

void rth_costs_resume(void)
{
    if (!C.paused) return;
    C.paused = 0;
    C.excluded += rt_now_ns() - C.pause_t;
}

// Abandons the open window and forgets unread queries without counting them. Totals and averages
// are kept.
void rth_costs_reset(void)
{
    C.open = 0;
    C.paused = 0;
    C.has_q = 0;
    C.head = C.tail = 0;
}

// Runs one record. The class bits are set before the dispatch because the draw code reads them
// from g_rthx, not from its arguments: flags of 9 give prim 1, tagged 0, backdrop 2.
void gl_rth_exec(void*, const RenderRecordHeader* h, const void* payload)
{
    const int flags = h->flags;
    g_rthx.prim = flags & 1;
    g_rthx.tagged = (flags >> 1) & 1;
    g_rthx.backdrop = (flags >> 2) & 3;
    if (h->kind == RK_FRAME) {
        // Closed even if measuring was switched off meanwhile, so a running query always gets its
        // end.
        if (C.open) close_window();
        g_rthx.prim = 0;
        return;
    }
    // Opened by a frame's first record and not by the marker before it, so the gap between the two
    // is not part of the window.
    if (!C.open && g_rtm.measure) open_window();
    rth_dispatch(h->kind, static_cast<const uint8_t*>(payload), h->bytes);
    // frame generation keeps the frame's commands for its in-between frames
    if (g_fg.on) fg_capture_record(h->kind, flags, static_cast<const uint8_t*>(payload), h->bytes);
    // Cleared so that drawing done between records is not taken for a classified primitive.
    g_rthx.prim = 0;
}

// Averages in seconds, 0 before the first sample; either pointer may be null. The GPU one moves
// only with frames whose query was read.
void rth_real_cost_ema(double* cpu, double* gpu)
{
    if (cpu) *cpu = C.real_ema;
    if (gpu) *gpu = C.real_gpu_ema;
}

// Each total is loaded on its own, so a frame that finishes during the call may show in some
// fields and not yet in others.
void gl_renderer_render_thread_costs(GlRenderCosts* out)
{
    if (!out) return;
    out->frames = C.frames;
    out->cost_ns = C.cost_ns;
    out->cpu_ns = C.cpu_ns;
    out->gpu_ns = C.gpu_ns;
    out->gpu_frames = C.gpu_frames;
    out->dropped = C.dropped;
}
