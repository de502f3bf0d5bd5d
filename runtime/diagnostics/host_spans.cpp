// Host timing spans and frame stamps. Spans come from several threads (the
// emulation thread, toolchain workers, disc readers): each claims a sequence
// number with one atomic add and takes its slot with one try-lock; a writer
// that meets a busy slot drops its record rather than wait.
#include <atomic>
#include <thread>

#include "diagnostics/host_profile.h"
#include "platform/psx_clock.h"

namespace {

// The lock guards stamp and rec, which are plain fields. The stamp tells which sequence number the
// slot holds, since many numbers share one slot.
struct SpanSlot {
    std::atomic<int> lock{0};
    uint64_t stamp = 0; // sequence + 1; 0 = empty
    HostSpan rec{};
};

struct FrameSlot {
    std::atomic<int> lock{0};
    uint64_t stamp = 0;
    uint32_t frame = 0, a = 0, b = 0, page_faults = 0, read_kib = 0;
    uint64_t time_us = 0;
};

SpanSlot s_spans[HOST_SPAN_RING];
std::atomic<uint64_t> s_span_seq{0};
FrameSlot s_frames[HOST_FRAME_STAMP_RING];
std::atomic<uint64_t> s_frame_seq{0};
std::atomic<uint32_t> s_cur_frame{0};
// Set by host_frame_stamp. The default id matches no running thread, so spans recorded before the
// first frame stamp have on_emu_thread 0.
std::atomic<std::thread::id> s_emu_tid{};
// Counter value that host_clock_us counts from; 0 means not yet chosen.
std::atomic<uint64_t> s_origin{0};

// One attempt, no waiting. The strong form can't fail spuriously, so a free slot never costs a
// record. Acquire here pairs with the release in unlock.
bool try_lock(std::atomic<int> &l) {
    int expected = 0;
    return l.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}
void unlock(std::atomic<int> &l) { l.store(0, std::memory_order_release); }

// The first test keeps total - n from wrapping. With total 65540 and window 65536, numbers 4 to
// 65539 pass.
bool held(uint64_t n, uint64_t total, uint64_t window) { return n < total && total - n <= window; }

}  // namespace

extern "C" {

// Microseconds since the first call in the process, whichever thread made it.
uint64_t host_clock_us(void) {
    static const uint64_t freq = psx_perf_frequency() ? psx_perf_frequency() : 1;
    const uint64_t now = psx_perf_counter();
    uint64_t origin = s_origin.load(std::memory_order_acquire);
    if (origin == 0) {
        // A counter reading of 0 is stored as 1, because 0 marks the origin as unset.
        const uint64_t mine = now ? now : 1;
        uint64_t expected = 0;
        // When two threads race, the loser finds the winner's value in expected, so both use the
        // same origin.
        origin = s_origin.compare_exchange_strong(expected, mine, std::memory_order_acq_rel) ? mine : expected;
    }
    // A thread that lost the race may have read its counter before the winner did; it gets 0
    // instead of a huge wrapped difference.
    if (now < origin) return 0;
    const uint64_t ticks = now - origin;
    // Whole seconds and the remainder are scaled apart so that ticks * 1000000 can't overflow on
    // long runs. At 10 MHz, 25000003 ticks give 2000000 + 500000 = 2500000.
    return ticks / freq * 1000000ull + ticks % freq * 1000000ull / freq;
}

uint64_t host_span_begin(void) { return host_clock_us(); }

void host_span_record(uint16_t kind, uint64_t start_us, uint64_t dur_us, uint32_t value) {
    // Short spans leave before a number is claimed, so they use no slot and don't count in the
    // total: 49 is dropped, 50 is kept.
    if (dur_us < 50) return;
    const uint64_t n = s_span_seq.fetch_add(1, std::memory_order_relaxed);
    SpanSlot &slot = s_spans[n & (HOST_SPAN_RING - 1)];
    // The claimed number is not given back: it still counts in host_span_total, and host_span_get
    // returns 0 for it.
    if (!try_lock(slot.lock)) return;
    // Keeps a delayed writer from replacing a newer record. If span 65541 has already stamped the
    // slot 65542, a late span 5 fails the test and is dropped.
    if (n >= slot.stamp) {
        slot.rec.start_us = start_us;
        // Durations beyond 32 bits, about 71 minutes, are clamped instead of wrapping to a small
        // value.
        slot.rec.dur_us = dur_us > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(dur_us);
        slot.rec.frame = s_cur_frame.load(std::memory_order_relaxed);
        slot.rec.value = value;
        slot.rec.kind = kind;
        slot.rec.on_emu_thread = s_emu_tid.load(std::memory_order_relaxed) == std::this_thread::get_id();
        slot.stamp = n + 1;
    }
    unlock(slot.lock);
}

void host_span_end(uint16_t kind, uint64_t start_us, uint32_t value) {
    const uint64_t now = host_clock_us();
    if (now < start_us) return;
    host_span_record(kind, start_us, now - start_us, value);
}

uint64_t host_span_total(void) { return s_span_seq.load(std::memory_order_relaxed); }

// Readers take the same lock as writers, so a read can make a writer drop its span, and a 0 may
// only mean that the slot was busy.
int host_span_get(uint64_t n, HostSpan *out) {
    if (!out || !held(n, host_span_total(), HOST_SPAN_RING)) return 0;
    SpanSlot &slot = s_spans[n & (HOST_SPAN_RING - 1)];
    if (!try_lock(slot.lock)) return 0;
    // Being within the window is not enough: the number may be claimed but not yet written,
    // dropped, or overwritten since the total was read.
    const bool ok = slot.stamp == n + 1;
    if (ok) *out = slot.rec;
    unlock(slot.lock);
    return ok;
}

const char *host_span_kind_name(uint32_t kind) {
    static const char *const names[] = {"none",          "autocapture_tick", "provider_poll",  "publish_commit",
                                        "loader_rescan", "dll_register",     "lazy_load",      "capture_on_dma",
                                        "capture_before_dma", "ac_request",  "ac_done_join",   "ac_prepare_image",
                                        "ac_child",      "overlay_dispatch", "mod_work",       "frame_present",
                                        "disc_read"};
    // The table has 17 names, so 16 is the last valid index; a new kind needs both a name and a
    // higher bound.
    return kind <= 16 ? names[kind] : "?";
}

// Makes the calling thread the emulation thread for later spans, so it must be called from that
// thread. Thread and frame are stored first and hold even if the stamp itself is dropped.
void host_frame_stamp(uint32_t frame, uint32_t a, uint32_t b) {
    s_emu_tid.store(std::this_thread::get_id(), std::memory_order_relaxed);
    s_cur_frame.store(frame, std::memory_order_relaxed);
    const uint64_t n = s_frame_seq.fetch_add(1, std::memory_order_relaxed);
    FrameSlot &slot = s_frames[n & (HOST_FRAME_STAMP_RING - 1)];
    if (!try_lock(slot.lock)) return;
    if (n >= slot.stamp) {
        slot.frame = frame;
        slot.time_us = host_clock_us();
        slot.a = a;
        slot.b = b;
        // The process counters need a platform query this layer does not
        // have yet; they stay 0.
        slot.page_faults = 0;
        slot.read_kib = 0;
        slot.stamp = n + 1;
    }
    unlock(slot.lock);
}

uint64_t host_frame_stamp_total(void) { return s_frame_seq.load(std::memory_order_relaxed); }

int host_frame_stamp_get(uint64_t n, uint32_t *frame, uint64_t *time_us, uint32_t *a, uint32_t *b,
                         uint32_t *page_faults, uint32_t *read_kib) {
    if (!held(n, host_frame_stamp_total(), HOST_FRAME_STAMP_RING)) return 0;
    FrameSlot &slot = s_frames[n & (HOST_FRAME_STAMP_RING - 1)];
    if (!try_lock(slot.lock)) return 0;
    const bool ok = slot.stamp == n + 1;
    // Null outputs are skipped, and on a 0 return none is written.
    if (ok) {
        if (frame) *frame = slot.frame;
        if (time_us) *time_us = slot.time_us;
        if (a) *a = slot.a;
        if (b) *b = slot.b;
        if (page_faults) *page_faults = slot.page_faults;
        if (read_kib) *read_kib = slot.read_kib;
    }
    unlock(slot.lock);
    return ok;
}

}  // extern "C"
