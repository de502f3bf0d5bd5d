// One voice's output sample: ADPCM block fetch and decode, the pitch
// counter, 4-point Gaussian interpolation, the noise generator and the
// envelope engine shared by ADSR and the volume sweeps. Integer arithmetic,
// bit-exact: snapshots and digests compare it.
#include <string.h>

#include "devices/spu/spu_internal.h"

namespace spu {

namespace {

const int32_t kFilter0[16] = {0, 60, 115, 98, 122};
const int32_t kFilter1[16] = {0, 0, -52, -55, -60};

// Stands in for a bank block that cannot be read: loop end, 28 zeros.
const uint8_t kSilentEnd[16] = {0x00, 0x01};

void decode_block(Voice& v, const uint8_t* block)
{
    const uint8_t header = block[0];
    int shift = header & 0xF;
    if (shift > 12) shift = 12;
    const uint32_t filter = header >> 4;
    const int32_t c0 = header <= 79 ? kFilter0[filter] : 0;
    const int32_t c1 = header <= 79 ? kFilter1[filter] : 0;
    for (int k = 0; k < 28; ++k) {
        const uint8_t byte = block[2 + (k >> 1)];
        const int32_t nibble = (int32_t)(int8_t)(uint8_t)(((k & 1) ? (byte >> 4) : (byte & 0xF)) << 4) >> 4;
        const int32_t s = ((nibble * 4096) >> shift) + ((v.adpcm_prev1 * c0 + v.adpcm_prev2 * c1 + 32) >> 6);
        v.samples[k] = clamp16(s);
        v.adpcm_prev2 = v.adpcm_prev1;
        v.adpcm_prev1 = v.samples[k];
    }
}

void fetch_block(uint32_t n, Voice& v)
{
    uint32_t addr;
    if (v.flags & 1u) {
        addr = v.repeat_addr & kRamMask;
        v.cur_addr = addr;
        if (v.flags & 2u) {
            if (v.active) event_record(SPU_EV_END_LOOP, n, v.repeat_addr);
        } else {
            if (v.active) event_record(SPU_EV_END_STOP, n, addr);
            v.env_phase = PH_RELEASE;
            v.env = 0;
            v.env_counter = 0;
        }
    } else {
        addr = v.cur_addr & kRamMask;
    }
    uint32_t next;
    if (addr + 16u > SPU_RAM_BYTES) {
        addr = 0;
        next = 16;
    } else {
        next = (addr + 16u) & kRamMask;
    }

    uint8_t block[16];
    if (v.bank == 0) {
        irq_check(addr, 16);
        memcpy(block, g.ram + addr, 16);
    } else {
        const Bank* b = v.bank < kBanks ? &g.banks[v.bank] : nullptr;
        if (!b || !b->data || b->length - 16u < addr)
            memcpy(block, kSilentEnd, 16);
        else
            memcpy(block, b->data + addr, 16);
    }

    v.history[0] = v.samples[25];
    v.history[1] = v.samples[26];
    v.history[2] = v.samples[27];
    decode_block(v, block);
    const uint8_t flags = block[1];
    if (flags & 4u) {
        v.repeat_addr = addr;
        if (n < kVoices) g.regs[n * 8 + 7] = (uint16_t)(addr >> 3);
    }
    v.flags = flags;
    v.sample_idx = 0;
    v.cur_addr = next;
    if ((flags & 1u) && n < kVoices) g.endx_latch |= 1u << n;
}

int16_t interpolate(const Voice& v)
{
    // window: history[0..2] then samples[0..27]; w(n + 3) is the current sample
    const int32_t n = v.sample_idx;
    auto w = [&v](int32_t k) -> int32_t { return k < 3 ? v.history[k] : v.samples[k - 3]; };
    const uint32_t i = (v.phase >> 4) & 0xFFu;
    const int32_t sum = kGaussTable[255 - i] * w(n) + kGaussTable[511 - i] * w(n + 1) +
                        kGaussTable[256 + i] * w(n + 2) + kGaussTable[i] * w(n + 3);
    return (int16_t)(sum >> 15);
}

void adsr_step(Voice& v, const uint16_t* regs)
{
    const uint32_t adsr = (uint32_t)regs[4] | ((uint32_t)regs[5] << 16);
    if (v.env_phase == PH_ATTACK) {
        if (v.env == 0x7FFF) {
            v.env_phase = PH_DECAY;
        } else {
            envelope_step(v.env, v.env_counter, {(int)((adsr >> 8) & 0x7F), false, (adsr & 0x8000u) != 0, false});
            return;
        }
    }
    switch (v.env_phase) {
    case PH_DECAY:
        if (envelope_step(v.env, v.env_counter, {(int)(((adsr >> 4) & 0xF) << 2), true, true, false}) &&
            (uint32_t)(uint16_t)v.env < (((adsr & 0xFu) + 1u) << 11))
            v.env_phase = PH_SUSTAIN;
        break;
    case PH_SUSTAIN:
        envelope_step(v.env, v.env_counter,
                      {(int)((adsr >> 22) & 0x7F), (adsr & 0x40000000u) != 0, (adsr & 0x80000000u) != 0, false});
        break;
    default:
        envelope_step(v.env, v.env_counter, {(int)(((adsr >> 16) & 0x1F) << 2), true, (adsr & 0x200000u) != 0, true});
        break;
    }
}

// The samples around the current one and the pitch counter, before the
// envelope and pitch steps of this sample.
void record_tap(const Voice& v, SpuShadowTapVoice* tap)
{
    const int32_t idx = v.sample_idx;
    tap->s[0] = v.samples[idx > 0 ? idx - 1 : 0];
    tap->s[1] = v.samples[idx];
    tap->s[2] = v.samples[idx + 1 < 27 ? idx + 1 : 27];
    tap->s[3] = v.samples[idx + 2 < 27 ? idx + 2 : 27];
    tap->t = (float)v.phase / 4096.0f;
    tap->env = v.env;
    tap->valid = 1;
}

// The pitch counter's step; past the block's last sample the next fetch
// comes first.
inline void advance_pitch(Voice& v, uint32_t pitch)
{
    v.phase += pitch;
    while ((v.phase & 0xFFFu) != v.phase) {
        v.phase -= 0x1000u;
        if (++v.sample_idx > 27) break;
    }
}

// Whether the next fetch of v must keep its place among the batch's other
// sound-RAM accesses: it reads what the capture or the reverb may write, or
// its interrupt check could fire.
bool fetch_in_order(const Voice& v, const SilentSpan& span)
{
    if (v.bank != 0) return false;  // a host bank: no sound RAM, no check
    // a block running off the end of RAM, read from 0, is past write_from
    const uint32_t a = ((v.flags & 1u) ? v.repeat_addr : v.cur_addr) & kRamMask;
    if (a < kCaptureBytes || a + 16u > span.write_from) return true;
    return span.irq_unit >= 0 && (uint32_t)span.irq_unit >= a >> 3 && (uint32_t)span.irq_unit <= (a + 15u) >> 3;
}

}  // namespace

bool envelope_step(int16_t& level, int32_t& counter, const EnvStep& s)
{
    const int r = s.rate;
    int32_t step = s.decrease ? (r & 3) - 8 : 7 - (r & 3);
    int32_t inc;
    if (r < 44) {
        step *= 1 << ((47 - r) >> 2);
        inc = 0x8000;
    } else if (r <= 47) {
        inc = 0x8000;
    } else {
        inc = 0x8000 >> ((r >> 2) - 11);
    }
    const int32_t l = level;
    if (!s.decrease && s.exponential && l > 0x5FFF) {
        if (r < 40) {
            step >>= 2;
        } else if (r <= 43) {
            step >>= 1;
            inc = 0x4000;
        } else if (r <= 47) {
            inc = 0x2000;
        } else {
            inc >>= 2;
        }
    }
    if (r >= 48 && inc == 0) {
        if (r == 127 || (s.release && r == 124)) return false;
        inc = 1;
    }
    if (s.decrease && s.exponential) step = (step * l) >> 15;
    if ((counter + inc) & 0x8000) {
        counter = 0;
        int32_t nl = l + step;
        if (nl > 0x7FFF) nl = 0x7FFF;
        if (nl < 0) nl = 0;
        level = (int16_t)nl;
        return true;
    }
    counter += inc;
    return false;
}

void sweep_step(uint16_t reg, Env& e)
{
    const bool inverted = (reg & 0x1000u) != 0;
    int32_t m = inverted ? -(int32_t)e.level : e.level;
    if (m == 32768) m = 0x7FFF;
    if (m < 0) m = 0;
    int16_t level = (int16_t)m;
    envelope_step(level, e.counter, {(int)(reg & 0x7Fu), (reg & 0x2000u) != 0, (reg & 0x4000u) != 0, false});
    e.level = inverted ? (int16_t)-level : level;
}

int32_t voice_render(uint32_t n, bool noise, SpuShadowTapVoice* tap)
{
    Voice& v = g.voices[n];
    if (n >= kVoices && !v.active) return 0;
    const uint16_t* regs = voice_regs(n);
    if (v.sample_idx > 27) fetch_block(n, v);

    int32_t out = 0;
    if (v.active) {
        if (tap) record_tap(v, tap);
        const int32_t x = noise ? (int16_t)g.noise_lfsr : interpolate(v);
        out = clamp16((x * v.env) >> 15);
        adsr_step(v, regs);
        if (v.env_phase == PH_RELEASE && v.env == 0) v.active = 0;
    }

    advance_pitch(v, regs[2] & 0x3FFFu);
    return out;
}

uint32_t voice_step_silent(uint32_t n, uint32_t count, const SilentSpan& span)
{
    Voice& v = g.voices[n];
    const uint16_t* regs = voice_regs(n);
    uint32_t j = count;  // a private voice not playing only sweeps
    if (n < kVoices) {
        const uint32_t pitch = regs[2] & 0x3FFFu;
        j = 0;
        while (j < count) {
            if (v.sample_idx > 27) {
                if (fetch_in_order(v, span)) break;
                fetch_block(n, v);
                advance_pitch(v, pitch);
                ++j;
                continue;
            }
            // the samples up to the one whose pitch step runs past the
            // block's last sample, in one step: the counter sums the steps
            // and the block's index takes the whole 0x1000s
            const uint32_t need = (28u - (uint32_t)v.sample_idx) * 0x1000u, left = count - j;
            uint32_t k = left + 1;
            if (v.phase + pitch >= need)
                k = 1;
            else if (pitch != 0 && (need - v.phase + pitch - 1) / pitch <= left)
                k = (need - v.phase + pitch - 1) / pitch;
            if (k > left) {
                const uint32_t p = v.phase + left * pitch;
                v.sample_idx += (int32_t)(p >> 12);
                v.phase = p & 0xFFFu;
                j = count;
            } else {
                v.phase = v.phase + k * pitch - need;
                v.sample_idx = 28;
                j += k;
            }
        }
    }
    // the sweeps touch nothing the fetches read: the samples done, after
    Env* env = g.sweep_voice_env[n];
    for (int s = 0; s < 2; ++s)
        if (regs[s] & 0x8000u)
            for (uint32_t i = 0; i < j; ++i) sweep_step(regs[s], env[s]);
    return j;
}

void noise_step(uint16_t ctrl)
{
    g.noise_timer -= (int32_t)((ctrl >> 8) & 3u) + 4;
    if (g.noise_timer >= 0) return;
    const uint16_t l = g.noise_lfsr;
    const uint16_t bit = (uint16_t)(((l >> 15) ^ (l >> 12) ^ (l >> 11) ^ (l >> 10)) & 1u);
    g.noise_lfsr = (uint16_t)((l << 1) | (1u - bit));
    const int32_t period = 0x20000 >> ((ctrl >> 10) & 0xFu);
    g.noise_timer += period;
    if (g.noise_timer < 0) g.noise_timer += period;
}

}  // namespace spu
