// Per host frame: when input was sampled, when pacing released the frame and
// when the swap began and ended. The emulation thread opens records, the
// present thread may stamp the newest one; stamps are relaxed atomics so a
// reader sees whole values.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "diagnostics/present_telemetry.h"
#include "platform/psx_clock.h"

namespace {

// Keeps a fixed ring of per-frame time stamps and turns them into JSON latency figures.
// latency_ring_frame_begin() resets the next slot and publishes it by advancing s_head; the mark
// and restamp calls then write to whichever record is newest at that moment. The two readers walk
// a window of frame numbers ending at s_head and skip a slot whose stored frame number no longer
// matches. Stamps are raw counter ticks, with 0 meaning not reached, and become microseconds only
// when read.
struct LatencyRecord {
    std::atomic<uint64_t> stamp[4]; // input, paced, swap_begin, swap_end
    std::atomic<uint64_t> frame;
};

LatencyRecord s_ring[LATENCY_RING_SIZE];
// Number of frames begun, which is also the number the next frame gets. Slots are chosen by
// masking it, so LATENCY_RING_SIZE must stay a power of two.
std::atomic<uint64_t> s_head{0};
char s_backend[16] = "?";
int s_present_mode = 1;

LatencyRecord *newest() {
    // The acquire load pairs with the release store in latency_ring_frame_begin(), so a thread
    // that sees the new head also sees that slot already reset. Head 0 means no frame has begun,
    // and the result is null.
    const uint64_t h = s_head.load(std::memory_order_acquire);
    return h ? &s_ring[(h - 1) & (LATENCY_RING_SIZE - 1)] : nullptr;
}

double to_us(uint64_t ticks) {
    uint64_t f = psx_perf_frequency();
    // With no reported frequency a tick is taken as one microsecond, which also avoids dividing by
    // zero. At 10,000,000 ticks per second, 25,000 ticks give 2500 us.
    if (f == 0) f = 1000000;
    return static_cast<double>(ticks) * 1000000.0 / static_cast<double>(f);
}

// Frames the ring still holds among the last n begun: [first, head).
uint64_t window_start(uint64_t head, int n) {
    // Callers replace n < 1 with a default first, because a negative n would become a huge count
    // in this cast. With head 10 and n 240 the count is 10 and the window starts at frame 0.
    uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), head);
    count = std::min<uint64_t>(count, LATENCY_RING_SIZE);
    return head - count;
}

// A slot is shared by frame numbers LATENCY_RING_SIZE apart, so the stored number tells whether
// frame f is still there or a later one has replaced it.
bool holds(uint64_t f) { return s_ring[f & (LATENCY_RING_SIZE - 1)].frame.load(std::memory_order_relaxed) == f; }
uint64_t stamp_of(uint64_t f, int k) {
    return s_ring[f & (LATENCY_RING_SIZE - 1)].stamp[k].load(std::memory_order_relaxed);
}

struct Metric {
    double v[LATENCY_RING_SIZE];
    int n = 0;
    void add(double x) {
        if (n < static_cast<int>(LATENCY_RING_SIZE)) v[n++] = x;
    }
};

int put_metric(char *buf, size_t size, size_t pos, const char *name, Metric &m) {
    double mean = 0, mn = 0, mx = 0, p50 = 0, p95 = 0;
    if (m.n > 0) {
        // Sorts the samples in place, so their frame order is lost. Minimum, maximum and
        // percentiles are then plain index lookups: with 10 samples p50 is index 5 and p95 is
        // index 9 (9.5 cut down).
        std::sort(m.v, m.v + m.n);
        double sum = 0;
        for (int i = 0; i < m.n; ++i) sum += m.v[i];
        mean = sum / m.n;
        mn = m.v[0];
        mx = m.v[m.n - 1];
        p50 = m.v[static_cast<int>(0.5 * m.n)];
        p95 = m.v[std::min(m.n - 1, static_cast<int>(0.95 * m.n))];
    }
    // Returns the length the text needs, even if it did not fit. Once pos has reached size,
    // snprintf gets a size of 0 and writes nothing but still counts.
    return std::snprintf(buf + pos, pos < size ? size - pos : 0,
                         "\"%s\":{\"mean_us\":%.1f,\"min_us\":%.1f,\"max_us\":%.1f,\"p50_us\":%.1f,\"p95_us\":%.1f,"
                         "\"n\":%d}",
                         name, mean, mn, mx, p50, p95, m.n);
}

}  // namespace

extern "C" {

uint64_t latency_ring_frame_begin(void) {
    const uint64_t n = s_head.load(std::memory_order_relaxed);
    LatencyRecord &r = s_ring[n & (LATENCY_RING_SIZE - 1)];
    const uint64_t now = psx_perf_counter();
    // Old stamps go to 0 before the slot takes its new frame number, so points this frame has not
    // reached yet read as missing and not as times from an earlier lap.
    for (auto &s : r.stamp) s.store(0, std::memory_order_relaxed);
    r.frame.store(n, std::memory_order_relaxed);
    r.stamp[0].store(now, std::memory_order_relaxed);
    // Published last: until this store newest() still returns the previous record, so marks from
    // the present thread cannot land in a half-reset slot.
    s_head.store(n + 1, std::memory_order_release);
    return now;
}

void latency_ring_mark(uint32_t point) {
    // Point 0, the input stamp, is refused here; it is set by latency_ring_frame_begin() and moved
    // by latency_ring_restamp_input().
    if (point < 1 || point > 3) return;
    if (LatencyRecord *r = newest()) r->stamp[point].store(psx_perf_counter(), std::memory_order_relaxed);
}

void latency_ring_restamp_input(void) {
    if (LatencyRecord *r = newest()) r->stamp[0].store(psx_perf_counter(), std::memory_order_relaxed);
}

void latency_ring_set_backend(const char *name) {
    if (!name) return;
    std::strncpy(s_backend, name, sizeof s_backend - 1);
    // strncpy leaves no terminator when the name fills the space, so one is set by hand; names are
    // cut to 15 characters.
    s_backend[sizeof s_backend - 1] = 0;
}

void latency_ring_set_present_mode(int mode) { s_present_mode = mode; }

int latency_ring_summary_json(char *buf, size_t size, int n) {
    if (n < 1) n = 240;
    // Static storage is shared between calls, so the counts are reset below and two calls must not
    // run at the same time.
    static Metric period, to_swap, swap_block, to_paced;
    period.n = to_swap.n = swap_block.n = to_paced.n = 0;
    const uint64_t head = s_head.load(std::memory_order_acquire);
    for (uint64_t f = window_start(head, n); f < head; ++f) {
        if (!holds(f)) continue;
        const uint64_t in = stamp_of(f, 0), paced = stamp_of(f, 1), sb = stamp_of(f, 2), se = stamp_of(f, 3);
        // The frame before the window also serves as predecessor if the ring still holds it, so
        // the first frame of a short window can have a period too.
        if (f > 0 && holds(f - 1)) {
            const uint64_t prev = stamp_of(f - 1, 0);
            if (prev != 0 && in != 0 && prev <= in) period.add(to_us(in - prev));
        }
        // Both stamps must be set and in order; the subtraction is unsigned, and a reversed pair
        // would wrap to an enormous duration.
        if (in && se && in <= se) to_swap.add(to_us(se - in));
        if (sb && se && sb <= se) swap_block.add(to_us(se - sb));
        if (in && paced && in <= paced) to_paced.add(to_us(paced - in));
    }
    size_t pos = 0;
    auto put = [&](int len) {
        // pos advances by the wanted length and may pass size. Later pieces then write nothing,
        // and the return value is limited to what fits.
        if (len > 0) pos += static_cast<size_t>(len);
    };
    put(std::snprintf(buf, size, "{\"backend\":\"%s\",\"present_mode\":%d,\"frames\":%llu,", s_backend,
                      s_present_mode, (unsigned long long)head));
    put(put_metric(buf, size, pos, "frame_period", period));
    put(std::snprintf(buf + pos, pos < size ? size - pos : 0, ","));
    put(put_metric(buf, size, pos, "input_to_swap", to_swap));
    put(std::snprintf(buf + pos, pos < size ? size - pos : 0, ","));
    put(put_metric(buf, size, pos, "swap_block", swap_block));
    put(std::snprintf(buf + pos, pos < size ? size - pos : 0, ","));
    put(put_metric(buf, size, pos, "input_to_paced", to_paced));
    put(std::snprintf(buf + pos, pos < size ? size - pos : 0, "}"));
    return static_cast<int>(std::min(pos, size ? size - 1 : 0));
}

int latency_ring_dump_json(char *buf, size_t size, int n) {
    if (!buf || size < 2) return 0;
    if (n < 1) n = 120;
    const uint64_t head = s_head.load(std::memory_order_acquire);
    size_t pos = 0;
    buf[pos++] = '[';
    bool first = true;
    uint64_t base = 0;
    // Stops while fewer than 128 bytes remain. pos stays below size here, so the unsigned
    // subtraction cannot wrap.
    for (uint64_t f = window_start(head, n); f < head && size - pos >= 128; ++f) {
        if (!holds(f)) continue;
        uint64_t st[4];
        for (int k = 0; k < 4; ++k) st[k] = stamp_of(f, k);
        // Times are relative to the input stamp of the first record written, so that record's
        // input is normally 0.0.
        if (first) base = st[0];
        // A missing stamp gives -1.0. One earlier than base is subtracted the other way round and
        // negated, to avoid unsigned wrap.
        auto rel = [&](uint64_t s) { return s ? (s >= base ? to_us(s - base) : -to_us(base - s)) : -1.0; };
        const int len = std::snprintf(buf + pos, size - pos,
                                      "%s{\"f\":%llu,\"input\":%.1f,\"paced\":%.1f,\"swap_begin\":%.1f,"
                                      "\"swap_end\":%.1f}",
                                      first ? "" : ",", (unsigned long long)f, rel(st[0]), rel(st[1]), rel(st[2]),
                                      rel(st[3]));
        // A record that was cut off is dropped by leaving pos where it was; the closing bracket
        // then overwrites its first character.
        if (len < 0 || static_cast<size_t>(len) >= size - pos) break;
        pos += static_cast<size_t>(len);
        first = false;
    }
    if (pos < size - 1) buf[pos++] = ']';
    buf[pos] = 0;
    return static_cast<int>(pos);
}

}  // extern "C"
