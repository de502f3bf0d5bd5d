// The render thread's ring, loop and context hand-over (gl_ring.h). The
// positions are running byte counts published with full barriers; the
// lock and the two condition variables only put threads to sleep and wake
// them.
#include "gpu/gl_ring.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/psx_clock.h"
#include "platform/psx_thread.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
// Carries command records from one producer thread to a render thread through a byte ring, and
// lends the GL context back to the producer on request. The producer reserves space, fills the
// payload and commits; the render thread runs the record and then advances the read position,
// which frees the space. Frame markers travel in the same ring and limit how far the producer may
// run ahead. To borrow the context, the producer drains the ring and waits until the render thread
// has let go; releasing it reverses this. Starting takes the context from the caller, and stopping
// leaves it with the caller.
#define RT_PAUSE() _mm_pause()
#else
// Emits no instruction; it only keeps the compiler from reordering across the spin loop.
#define RT_PAUSE() std::atomic_signal_fence(std::memory_order_seq_cst)
#endif

namespace {

// A sleeping consumer is woken after this many records or bytes, not for each commit, which saves
// a lock and a notify per record.
constexpr uint32_t kWakeRecords = 256;
constexpr uint64_t kWakeBytes = 128 * 1024;
constexpr int kSpin = 4096;

// Both threads share this state. Positions and flags that are read outside the lock are atomic;
// acquire_req, exit_req and ctx_released are plain and need the lock while the thread runs. The
// open record, the wake counters and seq belong to the producer.
struct RenderThreadState {
    uint8_t* block = nullptr;
    uint64_t cap = 0, mask = 0;
    int32_t max_ahead = 1;
    RenderThreadConfig cfg{};
    std::atomic<uint64_t> deadline{0};
    std::atomic<uint64_t> write{0}, read{0};
    std::atomic<uint64_t> produced{0}, consumed{0};
    std::atomic<int> consumer_sleeping{0}, producer_waiting{0};
    std::atomic<int> running{0};
    std::mutex lock;
    std::condition_variable work, done;
    int acquire_req = 0, exit_req = 0, ctx_released = 0;
    std::atomic<int> held{0};
    // the open record
    uint64_t open_start = 0;
    uint32_t open_size = 0;
    int open = 0;
    uint64_t wake_bytes = 0;
    uint32_t wake_records = 0;
    uint32_t seq = 0;
    // statistics written by one side only, read without the lock
    std::atomic<uint64_t> records{0}, bytes{0}, acquires{0}, releases{0}, oversize{0};
    std::atomic<uint64_t> bp_waits{0}, full_waits{0}, bp_ns{0}, full_ns{0}, acquire_ns{0};
    std::atomic<uint64_t> busy_ns{0}, idle_ns{0}, high_water{0}, bp_events{0};
    RenderAcquireEvent events[kRenderAcquireEvents]{};
    uint64_t event_count = 0;
    std::thread thread;
};

RenderThreadState R;
// Set to 1 in the render thread alone, so a caller can tell which thread it is on without a lock.
thread_local int t_render = 0;

// Runs before the render thread exists, which is why the plain fields can be written without the
// lock.
void reset_state()
{
    R.block = nullptr;
    R.cap = R.mask = 0;
    R.max_ahead = 1;
    R.cfg = RenderThreadConfig{};
    R.deadline = 0;
    R.write = 0, R.read = 0, R.produced = 0, R.consumed = 0;
    R.consumer_sleeping = 0, R.producer_waiting = 0;
    R.acquire_req = R.exit_req = R.ctx_released = 0;
    R.held = 0;
    R.open_start = 0, R.open_size = 0, R.open = 0;
    R.wake_bytes = 0, R.wake_records = 0;
    R.seq = 0;
    R.records = 0, R.bytes = 0, R.acquires = 0, R.releases = 0, R.oversize = 0;
    R.bp_waits = 0, R.full_waits = 0, R.bp_ns = 0, R.full_ns = 0, R.acquire_ns = 0;
    R.busy_ns = 0, R.idle_ns = 0, R.high_water = 0, R.bp_events = 0;
    memset(R.events, 0, sizeof R.events);
    R.event_count = 0;
}

void wake_consumer()
{
    // The producer publishes its position before reading this flag, and the consumer raises the
    // flag before rechecking the position. One of the two therefore sees the other, and no wake-up
    // is lost. wake_producer relies on the same pattern.
    if (!R.consumer_sleeping.load()) return;
    std::lock_guard<std::mutex> g(R.lock);
    R.work.notify_all();
}

void wake_producer()
{
    if (!R.producer_waiting.load()) return;
    std::lock_guard<std::mutex> g(R.lock);
    R.done.notify_all();
}

// The producer sleeps until pred holds; the consumer is woken first so
// that it works through what is committed.
template <class Pred> void emu_wait(Pred pred)
{
    R.wake_bytes = 0, R.wake_records = 0;
    wake_consumer();
    std::unique_lock<std::mutex> g(R.lock);
    // Raised under the lock and before the predicate is tested, so a consumer that advances from
    // here on either satisfies the predicate or sends a notify.
    R.producer_waiting = 1;
    // the consumer may be asleep on work committed before the flag rose
    R.work.notify_all();
    R.done.wait(g, pred);
    R.producer_waiting = 0;
}

void publish_write(uint64_t w)
{
    R.write.exchange(w);
    // Positions grow without wrapping to the ring size, so their difference is the number of bytes
    // in use; only the mask turns one into an offset.
    const uint64_t used = w - R.read.load();
    if (used > R.high_water.load()) R.high_water = used;
}

void write_header(uint64_t pos, uint32_t size, uint16_t kind, int16_t flags, uint32_t bytes, uint32_t seq)
{
    RenderRecordHeader h{size, kind, flags, bytes, seq};
    memcpy(R.block + (pos & R.mask), &h, sizeof h);
}

// The render thread lets go of the context for an acquire; entered and
// left with the lock held. False when it must leave the loop (exit asked
// while it held nothing).
bool hand_over(std::unique_lock<std::mutex>& g)
{
    // The context callback runs outside the lock, so a slow switch does not block the other thread
    // on the mutex.
    g.unlock();
    R.cfg.context(R.cfg.ctx, 0);
    g.lock();
    R.ctx_released = 1;
    R.done.notify_all();
    // If the producer releases and acquires again before this thread wakes, acquire_req is set
    // once more and the wait simply goes on, with ctx_released still 1.
    R.work.wait(g, [] { return !R.acquire_req || R.exit_req; });
    R.ctx_released = 0;
    if (R.exit_req) return false;
    g.unlock();
    R.cfg.context(R.cfg.ctx, 1);
    g.lock();
    return true;
}

void render_main()
{
    t_render = 1;
    psx_thread_set_name("psx-render");
    R.cfg.context(R.cfg.ctx, 1);
    bool holds = true;
    uint64_t r = R.read.load();
    for (;;) {
        // tick
        const uint64_t dl = R.deadline.load();
        if (R.cfg.tick && dl) {
            const uint64_t now = rt_now_ns();
            if (now >= dl) {
                // Cleared before the call, so that a deadline the tick sets through rt_tick_at can
                // be told apart from the one just served.
                R.deadline = 0;
                const uint64_t next = R.cfg.tick(R.cfg.ctx, now);
                const uint64_t cur = R.deadline.load();
                // The earlier deadline wins. With cur = 0 the subtraction wraps to the largest
                // value and next is accepted; with cur = 500, a next of 499 replaces it and 500
                // does not.
                if (next && next <= cur - 1) R.deadline = next;
                R.busy_ns += rt_now_ns() - now;
            }
        }
        if (R.write.load() != r) {
            const uint64_t t0 = rt_now_ns();
            const uint8_t* p = R.block + (r & R.mask);
            RenderRecordHeader h;
            memcpy(&h, p, sizeof h);
            // Kind 0 is not run: negative flags mark the end of a frame, and flags of 0 mark
            // padding that is merely skipped.
            if (h.kind) R.cfg.exec(R.cfg.ctx, reinterpret_cast<const RenderRecordHeader*>(p), p + 16);
            else if (h.flags < 0) R.consumed.fetch_add(1);
            r += h.size;
            // Advanced only after exec returns, because the producer may overwrite the bytes as
            // soon as they are behind the read position.
            R.read.exchange(r);
            R.busy_ns += rt_now_ns() - t0;
            wake_producer();
            continue;
        }
        bool arrived = false;
        // A short spin catches work that follows closely and avoids the cost of sleeping and
        // waking.
        for (int i = 0; i < kSpin; i++) {
            if (R.write.load() != r) {
                arrived = true;
                break;
            }
            RT_PAUSE();
        }
        if (arrived) continue;
        const uint64_t t_sleep = rt_now_ns();
        std::unique_lock<std::mutex> g(R.lock);
        R.consumer_sleeping = 1;
        while (R.write.load() == r && !R.acquire_req && !R.exit_req) {
            const uint64_t d = R.deadline.load();
            if (!d) {
                R.work.wait(g);
                continue;
            }
            const uint64_t now = rt_now_ns();
            if (now >= d) break;
            // Rounded up so the thread does not wake just short of the deadline: 1200000 ns left
            // becomes 2 ms.
            uint64_t ms = (d - now + 999999) / 1000000;
            if (ms < 1) ms = 1;
            R.work.wait_for(g, std::chrono::milliseconds(ms));
        }
        R.consumer_sleeping = 0;
        // The context is handed over only when the ring is empty, so commands committed before the
        // request have already run.
        if (R.acquire_req && !R.exit_req && R.write.load() == r) {
            if (!hand_over(g)) holds = false;
        }
        if (R.exit_req) {
            const uint64_t w = R.write.load();
            g.unlock();
            R.idle_ns += rt_now_ns() - t_sleep;
            // On exit, remaining records are still run as long as this thread holds the context.
            // Without it they cannot be, so the loop ends.
            if (w == r || !holds) break;
            continue;
        }
        g.unlock();
        R.idle_ns += rt_now_ns() - t_sleep;
    }
    if (holds) R.cfg.context(R.cfg.ctx, 0);
    t_render = 0;
}

void signal_exit()
{
    std::lock_guard<std::mutex> g(R.lock);
    R.acquire_req = 0;
    R.exit_req = 1;
    R.work.notify_all();
}

} // namespace

uint64_t rt_now_ns(void)
{
    // A clock that reports no frequency gives 0 and avoids a division by zero.
    const uint64_t f = psx_perf_frequency();
    return f ? (uint64_t)((double)psx_perf_counter() * 1e9 / (double)f) : 0;
}

int rt_start(const RenderThreadConfig* config)
{
    if (!config || R.running.load() || !config->exec || !config->context) return 0;
    const uint64_t k = config->ring_bytes;
    // The size must be a power of two, because the mask size - 1 replaces a modulo.
    if (k < kRenderRingMin || (k & (k - 1))) return 0;
    void* block = nullptr;
#if defined(_WIN32)
    block = _aligned_malloc((size_t)k, 64);
#else
    if (posix_memalign(&block, 64, (size_t)k) != 0) block = nullptr;
#endif
    if (!block) return 0;
    reset_state();
    R.block = static_cast<uint8_t*>(block);
    R.cap = k;
    R.mask = k - 1;
    R.max_ahead = config->max_frames_ahead < 1 ? 1 : config->max_frames_ahead;
    R.cfg = *config;
    // The caller lets go first, since a context can be current in one thread at a time and the new
    // thread takes it at once. If the thread cannot be created, the caller gets it back.
    config->context(config->ctx, 0);
    R.running = 1;
    try {
        R.thread = std::thread(render_main);
    } catch (...) {
        R.running = 0;
        config->context(config->ctx, 1);
#if defined(_WIN32)
        _aligned_free(block);
#else
        free(block);
#endif
        R.block = nullptr;
        return 0;
    }
    return 1;
}

int rt_stop(void)
{
    if (!R.running.load()) return 0;
    const bool was_held = R.held.load() != 0;
    // When the producer holds the context, the render thread is parked and could not empty the
    // ring, so there is nothing to wait for. The caller then also keeps the context it has.
    if (!was_held) rt_drain();
    signal_exit();
    if (R.thread.joinable()) R.thread.join();
    R.running = 0;
    R.held = 0;
    if (!was_held) R.cfg.context(R.cfg.ctx, 1);
#if defined(_WIN32)
    _aligned_free(R.block);
#else
    free(R.block);
#endif
    R.block = nullptr;
    R.open = 0;
    return 1;
}

int rt_running(void) { return R.running.load(); }
int rt_on_render_thread(void) { return t_render; }
int rt_held(void) { return R.held.load(); }

void* rt_cmd_begin(int kind, int flags, uint32_t payload)
{
    // The header stores 16 bits of kind and reserves 0 for padding and frame markers, so a kind
    // such as 0x10000 is turned down too.
    if (!R.running.load() || R.open || (kind & 0xFFFF) == 0) return nullptr;
    // The 16-byte header plus the payload, rounded up to 16: a payload of 20 gives 51 & ~15 = 48.
    const uint64_t size = ((uint64_t)payload + 31) & ~(uint64_t)15;
    // Padding is smaller than the record that causes it, so with records of at most half the ring
    // the two together fit an empty ring, and the wait for space can end.
    if (size > R.cap / 2) {
        R.oversize.fetch_add(1);
        return nullptr;
    }
    const uint64_t w = R.write.load();
    const uint64_t off = w & R.mask;
    uint64_t pad = 0, start = w;
    // A record must lie in one piece. If it would cross the end, the rest becomes padding and it
    // starts at offset 0. In a ring of 65536 at offset 65504, a 48-byte record needs 32 bytes of
    // padding.
    if (off + size > R.cap) {
        pad = R.cap - off;
        start = w + pad;
    }
    if (start + size - R.read.load() > R.cap) {
        R.full_waits.fetch_add(1);
        const uint64_t t0 = rt_now_ns();
        if (start + size - R.read.load() > R.cap) {
            const uint64_t end = start + size;
            emu_wait([end] { return R.cap >= end - R.read.load(); });
        }
        R.full_ns += rt_now_ns() - t0;
        R.bp_events.fetch_add(1);
    }
    // Neither header is visible to the consumer yet: the write position moves at commit, past
    // padding and record together.
    if (pad) write_header(w, (uint32_t)pad, 0, 0, 0, 0);
    write_header(start, (uint32_t)size, (uint16_t)kind, (int16_t)flags, payload, R.seq++);
    R.open_start = start;
    R.open_size = (uint32_t)size;
    R.open = 1;
    return R.block + (start & R.mask) + 16;
}

void rt_cmd_commit(void)
{
    if (!R.open) return;
    R.open = 0;
    publish_write(R.open_start + R.open_size);
    R.records.fetch_add(1);
    R.bytes.fetch_add(R.open_size);
    R.wake_bytes += R.open_size;
    R.wake_records++;
    if (R.wake_records >= kWakeRecords || R.wake_bytes >= kWakeBytes) {
        R.wake_bytes = 0, R.wake_records = 0;
        wake_consumer();
    }
}

void rt_frame_end(void)
{
    if (!R.running.load()) return;
    // While the producer holds the context the render thread is parked, so the frame counts as
    // consumed at once; otherwise the limit below could wait forever.
    if (R.held.load()) {
        R.produced.fetch_add(1);
        R.consumed.fetch_add(1);
        return;
    }
    R.produced.fetch_add(1);
    const uint64_t w = R.write.load();
    if (w + 16 - R.read.load() > R.cap) emu_wait([w] { return R.cap >= w + 16 - R.read.load(); });
    // Sizes are multiples of 16, so a marker fits before the end of the ring without padding. An
    // open record has to be committed first, since the marker goes to the same position.
    write_header(w, 16, 0, (int16_t)0x8000, 0, R.seq++);
    publish_write(w + 16);
    R.wake_bytes = 0, R.wake_records = 0;
    wake_consumer();
    // With max_ahead = 1, produced 5 and consumed 3 differ by 2, so the producer waits until
    // consumed reaches 4.
    auto behind = [] { return (int64_t)(R.produced.load() - R.consumed.load()) > R.max_ahead; };
    if (behind()) {
        R.bp_waits.fetch_add(1);
        const uint64_t t0 = rt_now_ns();
        if (behind()) emu_wait([&] { return !behind(); });
        R.bp_ns += rt_now_ns() - t0;
        R.bp_events.fetch_add(1);
    }
}

int rt_frames_ahead(void)
{
    const int64_t d = (int64_t)(R.produced.load() - R.consumed.load()) - 1;
    return d > 0 ? (int)d : 0;
}

void rt_drain(void)
{
    if (!R.running.load() || R.held.load()) return;
    // The read position moves after execution, so reaching the target means the commands have run,
    // not merely been fetched.
    const uint64_t target = R.write.load();
    if (R.read.load() == target) return;
    emu_wait([target] { return R.read.load() == target; });
}

void rt_tick_at(uint64_t deadline)
{
    // Ignored off the render thread. As the sleeper sets its own deadline, no notify is needed.
    if (!t_render || !deadline) return;
    const uint64_t cur = R.deadline.load();
    if (!cur || deadline < cur) R.deadline = deadline;
}

uint64_t rt_render_idle_ns(void) { return R.idle_ns.load(); }
uint64_t rt_backpressure_events(void) { return R.bp_events.load(); }

void rt_get_stats(RenderThreadStats* out)
{
    // The counters are loaded one by one while both threads may be running, so they need not
    // describe the same instant.
    if (!out) return;
    out->records = R.records, out->bytes = R.bytes;
    out->frames_produced = R.produced, out->frames_consumed = R.consumed;
    out->acquires = R.acquires, out->releases = R.releases, out->oversize = R.oversize;
    out->backpressure_waits = R.bp_waits, out->ring_full_waits = R.full_waits;
    out->backpressure_ns = R.bp_ns, out->ring_full_ns = R.full_ns, out->acquire_ns = R.acquire_ns;
    out->render_busy_ns = R.busy_ns, out->render_idle_ns = R.idle_ns;
    out->ring_high_water = R.high_water;
    out->max_frames = R.max_ahead;
    out->running = R.running;
    out->held = R.held;
}

int rt_acquire(const char* reason)
{
    // Returns 1 without counting, so acquires do not nest: one release ends the hold, however many
    // calls came before.
    if (!R.running.load() || R.held.load()) return 1;
    const uint64_t t0 = rt_now_ns();
    rt_drain();
    {
        std::unique_lock<std::mutex> g(R.lock);
        R.acquire_req = 1;
        R.work.notify_all();
        // Already set when the render thread has not yet woken from the last release; it still has
        // no context, so there is nothing to wait for.
        if (!R.ctx_released) {
            R.wake_bytes = 0, R.wake_records = 0;
            R.producer_waiting = 1;
            R.done.wait(g, [] { return R.ctx_released != 0; });
            R.producer_waiting = 0;
        }
    }
    if (!R.cfg.context(R.cfg.ctx, 1)) {
        // nothing may run GL here: the render thread takes it back
        std::lock_guard<std::mutex> g(R.lock);
        R.acquire_req = 0;
        R.work.notify_all();
        return 0;
    }
    R.held = 1;
    R.acquires.fetch_add(1);
    const uint64_t wait = rt_now_ns() - t0;
    R.acquire_ns += wait;
    RenderAcquireEvent& e = R.events[R.event_count & (kRenderAcquireEvents - 1)];
    e.frame = R.produced.load();
    e.wait_ns = wait;
    e.reason = reason ? reason : "?";
    R.event_count++;
    return 1;
}

void rt_release(void)
{
    if (!R.running.load() || !R.held.load()) return;
    // Must happen before the request is withdrawn, because the render thread makes the context
    // current as soon as it wakes.
    R.cfg.context(R.cfg.ctx, 0);
    {
        std::lock_guard<std::mutex> g(R.lock);
        R.acquire_req = 0;
        R.work.notify_all();
    }
    R.releases.fetch_add(1);
    R.held = 0;
}

int rt_acquire_events(RenderAcquireEvent* out, int max)
{
    if (!out || max < 1) return 0;
    uint64_t n = R.event_count < (uint64_t)kRenderAcquireEvents ? R.event_count : kRenderAcquireEvents;
    if ((uint64_t)max < n) n = (uint64_t)max;
    // Newest first: with 5 events recorded, out[0] is entry 4. The mask requires
    // kRenderAcquireEvents to be a power of two.
    for (uint64_t i = 0; i < n; i++) out[i] = R.events[(R.event_count - 1 - i) & (kRenderAcquireEvents - 1)];
    return (int)n;
}
