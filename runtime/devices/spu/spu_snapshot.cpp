// The SPU snapshot: registers, the 24 console voices, global state, the 24
// private voices while they are in use, and the mixer clock's phase, as one
// little-endian record without padding. A record read back is outside
// input: it is decoded apart, every field is checked against what the SPU
// itself can produce, and only a record that passes replaces live state.
#include <stdlib.h>
#include <string.h>

#include "core/crc32.h"
#include "devices/spu/spu_internal.h"
#include "psx_guest_clock.h"

using namespace spu;

namespace {

// Bytes put_voice writes: 20 for five words, 56 samples, 6 history, 8 index and phase, 4
// predictor, 1 flags, 7 envelope, 12 for two sweeps. A change there or in get_voice must change
// this too.
constexpr size_t kVoiceRecord = 114;
// Eight 16-bit registers, the mode byte and the voice itself, 131 bytes in all.
constexpr size_t kPrivateRecord = 16 + 1 + kVoiceRecord;
constexpr size_t kConsoleVoicesAt = 512;
constexpr size_t kGlobalsAt = kConsoleVoicesAt + kVoices * kVoiceRecord;  // 3248
// The 64 bytes are the globals from transfer_addr through the two main-volume sweeps.
constexpr size_t kShortBody = kGlobalsAt + 64;                             // 3312
constexpr size_t kLongBody = kShortBody + kVoices * kPrivateRecord;        // 6456
// The clock phase. Records without it are accepted as well and restore a phase of 0.
constexpr size_t kTrailer = 4;
static_assert(kShortBody + kTrailer == SPU_SNAPSHOT_SHORT_BYTES, "short form");
static_assert(kLongBody + kTrailer == SPU_SNAPSHOT_LONG_BYTES, "long form");

// Bounds of what the mixer can reach: one pitch step past a block end,
// a noise period, a reverb send of 48 voices and CD input.
constexpr uint32_t kMaxPhase = 0x4FFFu;
// noise_step subtracts 4 to 7 and, once below zero, adds a period of at most 0x20000, so a timer
// at rest stays within 0 and this bound.
constexpr int32_t kMaxNoiseTimer = 0x20000;
constexpr int32_t kMaxReverbSend = 49 * 32768;
// envelope_step zeroes the counter as soon as a step would set bit 15, so a stored counter stays
// below 0x8000.
constexpr int32_t kMaxCounter = 0x7FFF;

// Writes low byte first on any host: 0x12345678 becomes 78 56 34 12. There is no bounds check, so
// the buffer must hold spu_snapshot_bytes().
struct Out {
    uint8_t* p;
    void u8(uint32_t v) { *p++ = (uint8_t)v; }
    void u16(uint32_t v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v);
        u16(v >> 16);
    }
    void env(const Env& e)
    {
        u16((uint16_t)e.level);
        u32((uint32_t)e.counter);
    }
};

// Reads without bounds checks; callers have the length accepted by spu_snapshot_len_ok first, and
// decode takes only what that length provides.
struct In {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint16_t u16()
    {
        const uint16_t v = (uint16_t)(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    uint32_t u32()
    {
        // The low half is read in a statement of its own, because the order of two reads within
        // one expression is not fixed and could swap the halves.
        const uint32_t lo = u16();
        return lo | ((uint32_t)u16() << 16);
    }
    int16_t i16() { return (int16_t)u16(); }
    int32_t i32() { return (int32_t)u32(); }
    Env env()
    {
        Env e;
        e.level = i16();
        e.counter = i32();
        return e;
    }
};

// Field order is the format: get_voice must read exactly this sequence, and both sweeps follow the
// voice they belong to.
void put_voice(Out& o, const Voice& v, const Env sweep[2])
{
    o.u32(v.active);
    o.u32(v.cur_addr);
    o.u32(v.repeat_addr);
    o.u32(v.bank);
    o.u32(v.next_bank);
    for (int16_t s : v.samples) o.u16((uint16_t)s);
    for (int16_t s : v.history) o.u16((uint16_t)s);
    o.u32((uint32_t)v.sample_idx);
    o.u32(v.phase);
    o.u16((uint16_t)v.adpcm_prev1);
    o.u16((uint16_t)v.adpcm_prev2);
    o.u8(v.flags);
    o.u16((uint16_t)v.env);
    o.u32((uint32_t)v.env_counter);
    o.u8(v.env_phase);
    o.env(sweep[0]);
    o.env(sweep[1]);
}

void get_voice(In& in, Voice& v, Env sweep[2])
{
    // commit copies whole structs, so anything the record does not carry must have a defined
    // value.
    memset(&v, 0, sizeof v);
    v.active = in.u32();
    v.cur_addr = in.u32();
    v.repeat_addr = in.u32();
    v.bank = in.u32();
    v.next_bank = in.u32();
    for (int16_t& s : v.samples) s = in.i16();
    for (int16_t& s : v.history) s = in.i16();
    v.sample_idx = in.i32();
    v.phase = in.u32();
    v.adpcm_prev1 = in.i16();
    v.adpcm_prev2 = in.i16();
    v.flags = in.u8();
    v.env = in.i16();
    v.env_counter = in.i32();
    v.env_phase = in.u8();
    sweep[0] = in.env();
    sweep[1] = in.env();
}

bool counter_ok(int32_t c) { return c >= 0 && c <= kMaxCounter; }

bool voice_ok(const Voice& v, const Env sweep[2])
{
    // An index of 28 is legal: it marks a used-up block, and voice_render fetches the next before
    // reading samples. Larger or negative values would index outside the sample array. Sweep
    // levels go unchecked because an inverted sweep holds negative ones.
    return v.active <= 1 && v.cur_addr <= kRamMask && v.repeat_addr <= kRamMask && v.bank < kBanks &&
           v.next_bank < kBanks && v.sample_idx >= 0 && v.sample_idx <= 28 && v.phase <= kMaxPhase &&
           v.env >= 0 && counter_ok(v.env_counter) && v.env_phase <= PH_RELEASE && counter_ok(sweep[0].counter) &&
           counter_ok(sweep[1].counter);
}

// Everything a record restores, decoded apart from the live state.
struct Decoded {
    uint16_t regs[256];
    // Console voices first, private ones from kVoices on, the same layout as g.voices.
    Voice voices[kAllVoices];
    Env sweep_voice_env[kAllVoices][2];
    Env sweep_main_env[2];
    uint32_t transfer_addr, key_on_count, endx_latch, kon_latch, koff_latch;
    uint8_t irq_flag;
    uint16_t noise_lfsr;
    int32_t noise_timer;
    uint32_t rev_cur;
    uint8_t rev_phase;
    int32_t rev_in_hold_l, rev_in_hold_r, rev_out_l, rev_out_r;
    uint32_t capture_pos;
    uint16_t private_regs[kVoices][8];
    uint8_t private_modes[kVoices];
    uint8_t private_enabled;
    uint32_t phase;
};

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool decode(const uint8_t* data, size_t length, Decoded& d)
{
    // The length alone selects the form; the record has no header or version field.
    const bool priv = length == kLongBody || length == kLongBody + kTrailer;
    // Zeroes what a short record lacks, so committing one switches the private voices off and
    // clears them.
    memset(&d, 0, sizeof d);
    In in{data};
    for (uint16_t& r : d.regs) r = in.u16();
    for (uint32_t n = 0; n < kVoices; ++n) {
        get_voice(in, d.voices[n], d.sweep_voice_env[n]);
        // An early return leaves d half filled, which is harmless as long as callers commit only
        // after success.
        if (!voice_ok(d.voices[n], d.sweep_voice_env[n])) return false;
    }
    d.transfer_addr = in.u32();
    d.key_on_count = in.u32();
    d.endx_latch = in.u32();
    d.kon_latch = in.u32();
    d.koff_latch = in.u32();
    d.irq_flag = in.u8();
    d.noise_lfsr = in.u16();
    d.noise_timer = in.i32();
    d.rev_cur = in.u32();
    d.rev_phase = in.u8();
    d.rev_in_hold_l = in.i32();
    d.rev_in_hold_r = in.i32();
    d.rev_out_l = in.i32();
    d.rev_out_r = in.i32();
    d.capture_pos = in.u32();
    d.sweep_main_env[0] = in.env();
    d.sweep_main_env[1] = in.env();
    // The reverb and capture positions must be even because they address halfwords; 0x3FE is the
    // last one in a 1 KB capture buffer. endx_latch has one bit per console voice, hence 24 bits.
    // The key-on count, the key latches and the noise register may take any value.
    if (d.transfer_addr > kRamMask || d.endx_latch > 0xFFFFFFu || d.irq_flag > 1 ||
        !in_range(d.noise_timer, 0, kMaxNoiseTimer) || d.rev_cur > kRamMask || (d.rev_cur & 1u) || d.rev_phase > 1 ||
        !in_range(d.rev_in_hold_l, -kMaxReverbSend, kMaxReverbSend) ||
        !in_range(d.rev_in_hold_r, -kMaxReverbSend, kMaxReverbSend) || !in_range(d.rev_out_l, -32768, 32768) ||
        !in_range(d.rev_out_r, -32768, 32768) || d.capture_pos > 0x3FEu || (d.capture_pos & 1u) ||
        !counter_ok(d.sweep_main_env[0].counter) || !counter_ok(d.sweep_main_env[1].counter))
        return false;
    if (priv) {
        d.private_enabled = 1;
        for (uint32_t n = 0; n < kVoices; ++n) {
            for (uint16_t& r : d.private_regs[n]) r = in.u16();
            d.private_modes[n] = in.u8();
            get_voice(in, d.voices[kVoices + n], d.sweep_voice_env[kVoices + n]);
            if (d.private_modes[n] > 3 || !voice_ok(d.voices[kVoices + n], d.sweep_voice_env[kVoices + n]))
                return false;
        }
    }
    // the writer always leaves less than one sample of phase
    if (length == kShortBody + kTrailer || length == kLongBody + kTrailer) {
        d.phase = in.u32();
        // A phase of a full sample or more would mean a sample that should already have been
        // mixed.
        if (d.phase >= SPU_CYCLES_PER_SAMPLE) return false;
    }
    return true;
}

// Takes only a record that decode accepted, as nothing is checked here. Registers are copied as
// plain values, without the effects of a register write. Sound RAM and the CD ring are not part of
// the record.
void commit(const Decoded& d)
{
    memcpy(g.regs, d.regs, sizeof g.regs);
    memcpy(g.voices, d.voices, sizeof g.voices);
    memcpy(g.sweep_voice_env, d.sweep_voice_env, sizeof g.sweep_voice_env);
    memcpy(g.sweep_main_env, d.sweep_main_env, sizeof g.sweep_main_env);
    g.transfer_addr = d.transfer_addr;
    g.key_on_count = d.key_on_count;
    g.endx_latch = d.endx_latch;
    g.kon_latch = d.kon_latch;
    g.koff_latch = d.koff_latch;
    g.irq_flag = d.irq_flag;
    g.noise_lfsr = d.noise_lfsr;
    g.noise_timer = d.noise_timer;
    g.rev_cur = d.rev_cur;
    g.rev_phase = d.rev_phase;
    g.rev_in_hold_l = d.rev_in_hold_l;
    g.rev_in_hold_r = d.rev_in_hold_r;
    g.rev_out_l = d.rev_out_l;
    g.rev_out_r = d.rev_out_r;
    g.capture_pos = d.capture_pos;
    memcpy(g.private_regs, d.private_regs, sizeof g.private_regs);
    memcpy(g.private_modes, d.private_modes, sizeof g.private_modes);
    g.private_enabled = d.private_enabled;
    // Ties the restored phase to the present cycle count, so mixing resumes part-way into a sample
    // instead of catching up from the old anchor.
    mixer_anchor(psx_get_cycle_count(), d.phase);
    // Queued output was rendered from the state just replaced. The overflow counter survives.
    spu_output_flush();
}

// Kept between calls and only ever grown, so it can be larger than the current record; the digests
// therefore use need, not this size.
uint8_t* s_digest_scratch;
size_t s_digest_scratch_size;

}  // namespace

extern "C" {

size_t spu_snapshot_bytes(void)
{
    // Follows the private voices' current state, so ask again before each write instead of keeping
    // the value.
    return g.private_enabled ? SPU_SNAPSHOT_LONG_BYTES : SPU_SNAPSHOT_SHORT_BYTES;
}

int spu_snapshot_len_ok(size_t length)
{
    // 3312, 3316, 6456 or 6460 bytes: short or long, each without or with the phase.
    return length == kShortBody || length == kShortBody + kTrailer || length == kLongBody ||
           length == kLongBody + kTrailer;
}

uint32_t spu_snapshot_write(uint8_t* buffer)
{
    // Renders the samples that are due first, so the state written and the phase belong to the
    // same moment. This happens even for a null buffer, which merely asks for the phase.
    spu_catch_up();
    const uint32_t phase = mixer_clock_phase(psx_get_cycle_count());
    if (!buffer) return phase;
    Out o{buffer};
    for (uint16_t r : g.regs) o.u16(r);
    for (uint32_t n = 0; n < kVoices; ++n) put_voice(o, g.voices[n], g.sweep_voice_env[n]);
    o.u32(g.transfer_addr);
    o.u32(g.key_on_count);
    o.u32(g.endx_latch);
    o.u32(g.kon_latch);
    o.u32(g.koff_latch);
    o.u8(g.irq_flag);
    o.u16(g.noise_lfsr);
    o.u32((uint32_t)g.noise_timer);
    o.u32(g.rev_cur);
    o.u8(g.rev_phase);
    o.u32((uint32_t)g.rev_in_hold_l);
    o.u32((uint32_t)g.rev_in_hold_r);
    o.u32((uint32_t)g.rev_out_l);
    o.u32((uint32_t)g.rev_out_r);
    o.u32(g.capture_pos);
    o.env(g.sweep_main_env[0]);
    o.env(g.sweep_main_env[1]);
    // Must agree with spu_snapshot_bytes, which sizes the buffer by the same flag.
    if (g.private_enabled) {
        for (uint32_t n = 0; n < kVoices; ++n) {
            for (uint16_t r : g.private_regs[n]) o.u16(r);
            o.u8(g.private_modes[n]);
            put_voice(o, g.voices[kVoices + n], g.sweep_voice_env[kVoices + n]);
        }
    }
    o.u32(phase);
    return phase;
}

int spu_snapshot_validate(const uint8_t* data, size_t length)
{
    if (!data || !spu_snapshot_len_ok(length)) return 0;
    Decoded d;
    return decode(data, length, d) ? 1 : 0;
}

int spu_snapshot_read(const uint8_t* data, size_t length)
{
    if (!data || !spu_snapshot_len_ok(length)) return 0;
    Decoded d;
    // A rejected record leaves the live state and the queued output as they were.
    if (!decode(data, length, d)) return 0;
    commit(d);
    return 1;
}

void spu_snapshot_part_digests(uint32_t out[3])
{
    if (!out) return;
    // Set before the allocation, so a failure yields three zeros instead of old values.
    out[0] = out[1] = out[2] = 0;
    const size_t need = spu_snapshot_bytes();
    if (s_digest_scratch_size < need) {
        uint8_t* grown = (uint8_t*)realloc(s_digest_scratch, need);
        // A failed realloc leaves the old block valid, and the pointer and size still describe it.
        if (!grown) return;
        s_digest_scratch = grown;
        s_digest_scratch_size = need;
    }
    spu_snapshot_write(s_digest_scratch);
    // Three parts, so a mismatch can be narrowed down: registers, console voices, then the rest.
    // That last part spans 68 bytes in the short form and 3212 in the long one, where it includes
    // the private voices; both end with the clock phase.
    out[0] = crc32_compute(s_digest_scratch, kConsoleVoicesAt);
    out[1] = crc32_compute(s_digest_scratch + kConsoleVoicesAt, kGlobalsAt - kConsoleVoicesAt);
    out[2] = crc32_compute(s_digest_scratch + kGlobalsAt, need - kGlobalsAt);
}

}  // extern "C"
