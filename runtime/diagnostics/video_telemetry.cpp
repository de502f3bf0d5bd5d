// Present counts and present cadence. The presenting thread (render/present
// thread or the emulation thread) is the one writer; any thread reads: the
// interval ring under a version that is odd while a present is recorded, the
// composition under a generation counter of the same kind.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "diagnostics/present_telemetry.h"
#include "platform/psx_clock.h"

namespace {

constexpr uint32_t kIntervals = 4096;

// Odd while the eight fields are being stored. It starts even with zeroed fields, so a snapshot
// taken before the first composition succeeds and shows zeros.
std::atomic<uint32_t> s_generation{0};
std::atomic<int32_t> s_fields[8];
std::atomic<uint64_t> s_presents{0}, s_errors{0};
std::atomic<int> s_status_available{1};
std::atomic<uint32_t> s_intervals[kIntervals];
std::atomic<uint64_t> s_cadence_count{0}, s_cadence_version{0};
// Readers only raise this flag; the next counted present carries out the reset. That leaves the
// presenting thread as the one writer of the interval count.
std::atomic<bool> s_cadence_reset{false};
// Touched by the presenting thread alone, hence not atomic.
uint64_t s_last_present_us = 0;
bool s_have_last_present = false;

}  // namespace

extern "C" {

void psx_video_telemetry_compose(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                                 int32_t h) {
    const int32_t v[8] = {a, b, c, d, e, f, g, h};
    // The count turns odd before the first store and even after the last, so a reader that finds
    // the same even value before and after its copy has eight fields of one composition.
    s_generation.fetch_add(1, std::memory_order_acq_rel);
    for (int i = 0; i < 8; ++i) s_fields[i].store(v[i], std::memory_order_relaxed);
    s_generation.fetch_add(1, std::memory_order_release);
}

void psx_video_telemetry_present_at(int status, uint64_t now) {
    // A negative status means that no result is known. It clears the flag, yet the present is
    // counted below like a successful one.
    s_status_available.store(status >= 0, std::memory_order_relaxed);
    if (status == 0) {
        s_errors.fetch_add(1, std::memory_order_relaxed);
        // A failed present leaves the last time alone, so the next interval spans from the last
        // counted present across the failure.
        return;
    }
    s_presents.fetch_add(1, std::memory_order_relaxed);
    s_cadence_version.fetch_add(1, std::memory_order_acq_rel);
    // The interval that ends at this present is dropped along with the old ones; the first new
    // interval runs from here to the next present.
    if (s_cadence_reset.exchange(false, std::memory_order_acq_rel)) {
        s_cadence_count.store(0, std::memory_order_relaxed);
    } else if (s_have_last_present && now > s_last_present_us) {
        const uint64_t d = now - s_last_present_us;
        const uint64_t n = s_cadence_count.load(std::memory_order_relaxed);
        // Intervals are kept in 32 bits of microseconds; one longer than about 71 minutes is
        // stored as the largest value instead of wrapping to a small one.
        s_intervals[n % kIntervals].store(d > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(d),
                                          std::memory_order_relaxed);
        s_cadence_count.store(n + 1, std::memory_order_relaxed);
    }
    // Stored even when no interval was recorded, so after a clock that stood still or ran back
    // measuring resumes from the new time.
    s_last_present_us = now;
    s_have_last_present = true;
    s_cadence_version.fetch_add(1, std::memory_order_release);
}

void psx_video_telemetry_present(int status) { psx_video_telemetry_present_at(status, psx_host_time_ns() / 1000); }

void psx_video_telemetry_cadence(int window_ms, int reset, PsxVideoCadence *out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    // Sorted in place later, so it must be private to the caller; thread storage also keeps these
    // 16 KB off the stack.
    static thread_local uint32_t copy[kIntervals];
    uint32_t count = 0;
    bool consistent = false;
    for (int attempt = 0; attempt < 3 && !consistent; ++attempt) {
        const uint64_t v0 = s_cadence_version.load(std::memory_order_acquire);
        if (v0 & 1) continue;
        // A requested reset has not been carried out yet. The old intervals must not show again,
        // so the answer is a valid but empty cadence.
        if (s_cadence_reset.load(std::memory_order_acquire)) {
            out->valid = 1;
            return;
        }
        const uint64_t total = s_cadence_count.load(std::memory_order_relaxed);
        const uint64_t held = std::min<uint64_t>(total, kIntervals);
        const uint64_t limit = window_ms >= 1 ? static_cast<uint64_t>(window_ms) * 1000 : ~0ull;
        uint64_t sum = 0;
        count = 0;
        for (uint64_t i = 0; i < held; ++i) {
            // Walks back from the newest interval. With 5000 recorded, that one is in slot 4999 %
            // 4096 = 903.
            const uint32_t v = s_intervals[(total - 1 - i) % kIntervals].load(std::memory_order_relaxed);
            // Stops before the interval that would overrun the window. At 16667 us each, a 1000 ms
            // window takes 59, because 60 add up to 1000020 us.
            if (window_ms >= 1 && sum + v > limit) break;
            sum += v;
            copy[count++] = v;
        }
        // Keeps the interval loads from moving past the second version load; without it a
        // half-updated ring could pass as consistent.
        std::atomic_thread_fence(std::memory_order_acquire);
        consistent = s_cadence_version.load(std::memory_order_relaxed) == v0;
    }
    if (!consistent) {
        // The request is kept even though no figures could be read; valid stays 0.
        if (reset) s_cadence_reset.store(true, std::memory_order_release);
        return;
    }
    out->valid = 1;
    // Requested only after the copy is taken, so this call still reports the intervals it asks to
    // discard.
    if (reset) s_cadence_reset.store(true, std::memory_order_release);
    if (count == 0) return;
    std::sort(copy, copy + count);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += copy[i];
    out->swaps = count;
    out->mean_us = static_cast<uint32_t>(sum / count);
    out->p50_us = copy[count / 2];
    // Ranks round down: for 100 intervals p95 is index 94, p99 index 98 and the maximum index 99.
    out->p95_us = copy[(count - 1) * 95 / 100];
    out->p99_us = copy[(count - 1) * 99 / 100];
    out->max_us = copy[count - 1];
    // A hitch is longer than one and a half medians, compared in integers: with a median of 16667
    // us, 25001 counts and 25000 does not.
    for (uint32_t i = 0; i < count; ++i)
        if (2ull * copy[i] > 3ull * out->p50_us) ++out->hitches;
    out->span_ms = static_cast<double>(sum) / 1000.0;
    out->fps = sum ? static_cast<double>(count) * 1000000.0 / static_cast<double>(sum) : 0.0;
}

// Writes members without enclosing braces, for the caller to embed. Returns the characters
// actually stored: snprintf reports the untruncated length, which is cut to size - 1.
int psx_video_telemetry_cadence_json(int window_ms, int reset, char *buffer, size_t size) {
    PsxVideoCadence c;
    psx_video_telemetry_cadence(window_ms, reset, &c);
    const int len = std::snprintf(buffer, size,
                                  "\"valid\":%s,\"measurement\":\"host_api_completion\",\"swaps\":%u,\"span_ms\":%.1f,"
                                  "\"fps\":%.2f,\"mean_us\":%u,\"p50_us\":%u,\"p95_us\":%u,\"p99_us\":%u,"
                                  "\"max_us\":%u,\"hitches\":%u",
                                  c.valid ? "true" : "false", c.swaps, c.span_ms, c.fps, c.mean_us, c.p50_us,
                                  c.p95_us, c.p99_us, c.max_us, c.hitches);
    if (len < 0) return 0;
    return size ? std::min(len, static_cast<int>(size) - 1) : 0;
}

void psx_video_telemetry_snapshot(PsxVideoTelemetrySnapshot *out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    out->presents = s_presents.load(std::memory_order_relaxed);
    out->errors = s_errors.load(std::memory_order_relaxed);
    out->status_available = s_status_available.load(std::memory_order_relaxed);
    // The counters above are independent loads; only the composition is checked for consistency.
    // After three disturbed attempts have_compose stays 0 and the compose values may be mixed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t g0 = s_generation.load(std::memory_order_acquire);
        if (g0 & 1) continue;
        for (int i = 0; i < 8; ++i) out->compose[i] = s_fields[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s_generation.load(std::memory_order_relaxed) == g0) {
            out->have_compose = 1;
            return;
        }
    }
}

}  // extern "C"
