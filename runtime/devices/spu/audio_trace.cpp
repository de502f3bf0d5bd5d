// Audio trace taps, event ring and counters. Records are written by index
// into fixed arrays, never allocated.
#include "devices/spu/audio_trace.h"

#include <atomic>
#include <string.h>
#include "psx_ring_copy.h"

namespace {

// The frame count is atomic because the tap's writer and its readers may be on different threads.
// The level fields are plain and only describe frames already passed to audio_trace_pcm.
struct Tap {
    std::atomic<uint64_t> frames;
    uint64_t nonzero;
    uint64_t audible;
    uint32_t peak;
};

constexpr uint32_t kNone = 0xFFFFFFFFu;

Tap s_taps[AUDIO_TRACE_TAPS];
// Nominal rates, left alone by audio_trace_init, so a rate set earlier survives a reset of the
// counters.
uint32_t s_tap_rate[AUDIO_TRACE_TAPS] = {44100u, 44100u, 44100u, 44100u};
AudioTraceEvent s_ring[AUDIO_TRACE_RING_SIZE];
std::atomic<uint64_t> s_seq;
int32_t s_noted_frame;
uint64_t s_pump_calls, s_pump_skips, s_underruns, s_mute_events, s_unmute_events;
uint32_t s_queue_hiwater;
// Starting at the largest value lets the first recorded depth become the minimum without a special
// case.
uint32_t s_queue_lowater = kNone;

uint32_t mag16(int16_t v)
{
    // |v| as an unsigned 16-bit value: -32768 counts 32768
    return v < 0 ? (uint32_t)(-(int32_t)v) : (uint32_t)v;
}

}  // namespace

extern "C" {

// The ring itself is not cleared. Setting s_seq to 0 restarts numbering at slot 0, and readers are
// given that count, so old records no longer count as recorded.
void audio_trace_init(void)
{
    for (Tap& t : s_taps) {
        t.frames.exchange(0);
        t.nonzero = t.audible = 0;
        t.peak = 0;
    }
    s_seq.exchange(0);
    s_noted_frame = 0;
    s_pump_calls = s_pump_skips = s_underruns = s_mute_events = s_unmute_events = 0;
    s_queue_hiwater = 0;
    s_queue_lowater = kNone;
}

void audio_trace_pcm(uint32_t tap, const int16_t* frames, int32_t count)
{
    if (!frames || count < 1 || tap >= AUDIO_TRACE_TAPS) return;
    Tap& t = s_taps[tap];
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t l = mag16(frames[2 * i]), r = mag16(frames[2 * i + 1]);
        // A frame is judged by its louder channel. For L = -300 and R = 10, m is 300, so the frame
        // counts as nonzero and audible, and raises the peak if that was lower.
        const uint32_t m = l > r ? l : r;
        if (m != 0) ++t.nonzero;
        if (m > 256) ++t.audible;
        if (m > t.peak) t.peak = m;
    }
    // The whole block is added once after the loop, so the total advances by blocks and not by
    // single frames.
    t.frames.fetch_add((uint64_t)count, std::memory_order_relaxed);
}

void audio_trace_event(uint32_t type, uint32_t a, uint32_t b)
{
    // fetch_add returns the old value, so the first event has seq 0. The mask needs a power-of-two
    // ring size; event 0x80000 lands in slot 0 again and replaces the oldest record.
    const uint64_t seq = s_seq.fetch_add(1, std::memory_order_relaxed);
    AudioTraceEvent& e = s_ring[seq & (AUDIO_TRACE_RING_SIZE - 1)];
    e.seq = seq;
    e.smp = s_taps[AUDIO_TAP_SPU_OUT].frames.load(std::memory_order_relaxed);
    e.frame = s_noted_frame;
    e.type = (uint16_t)type;
    e.zero = 0;
    e.a = (int32_t)a;
    e.b = b;
    switch (type) {
    // For this type b is the queue depth. A first event with b = 500 sets both marks to 500; a
    // later 200 moves only the low one.
    case AUDIO_EV_RENDER:
        ++s_pump_calls;
        if (b > s_queue_hiwater) s_queue_hiwater = b;
        if (b < s_queue_lowater) s_queue_lowater = b;
        break;
    case AUDIO_EV_SKIP: ++s_pump_skips; break;
    case AUDIO_EV_UNDERRUN: ++s_underruns; break;
    case AUDIO_EV_MUTE: ++s_mute_events; break;
    case AUDIO_EV_UNMUTE: ++s_unmute_events; break;
    // Other types leave their record in the ring and touch no counter.
    default: break;
    }
}

void audio_trace_note_frame(int32_t frame) { s_noted_frame = frame; }

void audio_trace_set_tap_rate(uint32_t tap, uint32_t rate)
{
    // A zero rate or an unknown tap is ignored, and the former rate stays.
    if (tap < AUDIO_TRACE_TAPS && rate != 0) s_tap_rate[tap] = rate;
}

uint32_t audio_trace_tap_rate(uint32_t tap) { return tap < AUDIO_TRACE_TAPS ? s_tap_rate[tap] : 44100u; }

uint64_t audio_trace_tap_total(uint32_t tap)
{
    return tap < AUDIO_TRACE_TAPS ? s_taps[tap].frames.load(std::memory_order_relaxed) : 0;
}

uint64_t audio_trace_events_total(void) { return s_seq.load(std::memory_order_relaxed); }

uint32_t audio_trace_events_get(AudioTraceEvent* dst, uint32_t n)
{
    return psx_ring_copy_newest(s_ring, AUDIO_TRACE_RING_SIZE, audio_trace_events_total(), dst, n);
}

void audio_trace_get_stats(AudioTraceStats* out)
{
    if (!out) return;
    memset(out, 0, sizeof *out);
    for (uint32_t t = 0; t < AUDIO_TRACE_TAPS; ++t) {
        out->frames[t] = s_taps[t].frames.load(std::memory_order_relaxed);
        out->nonzero[t] = s_taps[t].nonzero;
        out->audible[t] = s_taps[t].audible;
        out->peak[t] = s_taps[t].peak;
    }
    out->pump_calls = s_pump_calls;
    out->pump_skips = s_pump_skips;
    out->underruns = s_underruns;
    out->queue_hiwater = s_queue_hiwater;
    // The start marker must not leak out as a depth, so it is reported as 0.
    out->queue_lowater = s_queue_lowater == kNone ? 0 : s_queue_lowater;
    out->mute_events = s_mute_events;
    out->unmute_events = s_unmute_events;
    out->events_total = audio_trace_events_total();
}

const char* audio_trace_event_name(uint32_t type)
{
    static const char* const names[] = {"?", "REG", "RENDER", "SKIP", "UNDERRUN", "MUTE", "UNMUTE", "CD_PUSH", "DMA"};
    return type < sizeof names / sizeof names[0] ? names[type] : "?";
}

const char* audio_trace_tap_name(uint32_t tap)
{
    static const char* const names[] = {"spu_out", "cd_in", "host"};
    return tap < 3 ? names[tap] : nullptr;
}

int audio_trace_dump_wav(uint32_t, const char*, uint32_t) { return -1; }

}  // extern "C"
