// The render thread and its command ring: one producer (the emulation
// thread) writes records into a byte ring, one render thread that owns the
// GL context runs them in order. Frame markers bound how far the producer
// may run ahead. The emulation thread can take the context (rt_acquire)
// and keep it until it gives it back (rt_release); while it holds it no
// record is written and frames count as drawn at once.
#pragma once
#include <stdint.h>

// Header of every record, 16 bytes, little-endian.
struct RenderRecordHeader {
    uint32_t size;  // whole record: (payload + 31) & ~15
    uint16_t kind;  // 0 = pad or frame marker
    int16_t flags;  // kind 0: negative = frame marker
    uint32_t bytes; // payload as requested
    uint32_t seq;   // running number of records and markers; pads 0
};
static_assert(sizeof(RenderRecordHeader) == 16, "record header layout");

struct RenderThreadConfig {
    uint64_t ring_bytes; // a power of two, at least 1 MiB
    int32_t max_frames_ahead;
    void (*exec)(void* ctx, const RenderRecordHeader* h, const void* payload);
    // makes the GL context current (on 1) or releases it (on 0)
    int (*context)(void* ctx, int on);
    void* ctx;
    // returns the next deadline in ns, or 0
    uint64_t (*tick)(void* ctx, uint64_t now_ns);
};

struct RenderThreadStats {
    uint64_t records, bytes, frames_produced, frames_consumed;
    uint64_t acquires, releases, oversize;
    uint64_t backpressure_waits, ring_full_waits;
    uint64_t backpressure_ns, ring_full_ns, acquire_ns;
    uint64_t render_busy_ns, render_idle_ns;
    uint64_t ring_high_water;
    int32_t max_frames, running, held;
};

struct RenderAcquireEvent {
    uint64_t frame;
    uint64_t wait_ns;
    const char* reason;
};

constexpr uint64_t kRenderRingMin = 1u << 20;
constexpr int kRenderAcquireEvents = 64;

int rt_start(const RenderThreadConfig* config);
int rt_stop(void);
int rt_running(void);
int rt_on_render_thread(void);
// The payload of a reserved record, or null (not running, a record open,
// kind 0, or larger than half the ring).
void* rt_cmd_begin(int kind, int flags, uint32_t payload_bytes);
void rt_cmd_commit(void);
void rt_frame_end(void);
int rt_frames_ahead(void);
void rt_drain(void);
void rt_tick_at(uint64_t deadline_ns);
uint64_t rt_now_ns(void);
uint64_t rt_render_idle_ns(void);
uint64_t rt_backpressure_events(void);
void rt_get_stats(RenderThreadStats* out);

// Context hand-over (emulation thread). 1 when the caller may use GL
// afterwards (no render thread, or the context held); 0 when making it
// current failed: nothing is held and the render thread takes it back.
int rt_acquire(const char* reason);
void rt_release(void);
int rt_held(void);
// Newest first; at most max and at most 64.
int rt_acquire_events(RenderAcquireEvent* out, int max);
