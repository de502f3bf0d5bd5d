// State of the sound processor shared by its units (registers, voices,
// mixer, reverb, rings). One record, owned by spu.cpp; nothing outside the
// SPU includes this.
#pragma once
#include <stdint.h>

#include "devices/spu/spu.h"
#include "devices/spu/spu_shadow.h"

namespace spu {

constexpr uint32_t kRamMask = SPU_RAM_BYTES - 1;
constexpr uint32_t kVoices = 24;
constexpr uint32_t kAllVoices = 48;
constexpr uint32_t kBanks = 32;
// the four capture buffers (CD left/right, voices 1 and 3) open sound RAM
constexpr uint32_t kCaptureBytes = 0x1000;

// register indices (address - 0x1F801C00) / 2
enum : uint32_t {
    R_MAIN_L = 0x180 / 2,
    R_MAIN_R = 0x182 / 2,
    R_REV_OUT_L = 0x184 / 2,
    R_REV_OUT_R = 0x186 / 2,
    R_KON_LO = 0x188 / 2,
    R_KON_HI = 0x18A / 2,
    R_KOFF_LO = 0x18C / 2,
    R_KOFF_HI = 0x18E / 2,
    R_PMON_LO = 0x190 / 2,
    R_PMON_HI = 0x192 / 2,
    R_NON_LO = 0x194 / 2,
    R_NON_HI = 0x196 / 2,
    R_EON_LO = 0x198 / 2,
    R_EON_HI = 0x19A / 2,
    R_ENDX_LO = 0x19C / 2,
    R_ENDX_HI = 0x19E / 2,
    R_REV_BASE = 0x1A2 / 2,
    R_IRQ_ADDR = 0x1A4 / 2,
    R_XFER_ADDR = 0x1A6 / 2,
    R_XFER_DATA = 0x1A8 / 2,
    R_CTRL = 0x1AA / 2,
    R_XFER_CTRL = 0x1AC / 2,
    R_STAT = 0x1AE / 2,
    R_CD_VOL_L = 0x1B0 / 2,
    R_CD_VOL_R = 0x1B2 / 2,
    R_CUR_MAIN_L = 0x1B8 / 2,
    R_CUR_MAIN_R = 0x1BA / 2,
    R_REVERB_FIRST = 0x1C0 / 2,
};

enum : uint8_t { PH_ATTACK = 0, PH_DECAY = 1, PH_SUSTAIN = 2, PH_RELEASE = 3 };

struct Env {
    int16_t level;
    int32_t counter;
};

struct Voice {
    uint32_t active;
    uint32_t cur_addr;
    uint32_t repeat_addr;
    uint32_t bank;
    uint32_t next_bank;
    int16_t samples[28];
    int16_t history[3];
    int32_t sample_idx;
    uint32_t phase;
    int16_t adpcm_prev1;
    int16_t adpcm_prev2;
    uint8_t flags;
    int16_t env;
    int32_t env_counter;
    uint8_t env_phase;
};

struct Bank {
    uint8_t* data;
    uint32_t length;
};

struct State {
    uint16_t regs[256];
    uint8_t ram[SPU_RAM_BYTES];
    Voice voices[kAllVoices];
    Env sweep_voice_env[kAllVoices][2];
    Env sweep_main_env[2];
    uint32_t kon_latch, koff_latch, endx_latch;
    uint8_t irq_flag;
    uint32_t transfer_addr;
    uint32_t key_on_count;
    uint16_t noise_lfsr;
    int32_t noise_timer;
    uint32_t rev_cur;
    uint8_t rev_phase;
    int32_t rev_in_hold_l, rev_in_hold_r;
    int32_t rev_out_l, rev_out_r;
    uint32_t capture_pos;
    // private voices 24..47 (mods); their registers and modes
    uint16_t private_regs[kVoices][8];
    uint8_t private_modes[kVoices];
    uint8_t private_enabled;
    Bank banks[kBanks];
    // statistics
    uint64_t render_frames, nonzero_frames;
    uint32_t last_peak, peak;
};

extern State g;

inline int16_t clamp16(int32_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
inline int64_t clamp16_64(int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

inline uint16_t ram_get16(uint32_t addr)
{
    addr &= kRamMask & ~1u;
    return (uint16_t)(g.ram[addr] | (g.ram[addr + 1] << 8));
}
inline void ram_put16(uint32_t addr, uint16_t v)
{
    addr &= kRamMask & ~1u;
    g.ram[addr] = (uint8_t)v;
    g.ram[addr + 1] = (uint8_t)(v >> 8);
}

// Effective value of a volume register: its envelope level in sweep mode,
// the register shifted left by one otherwise.
inline int16_t volume_effective(uint16_t reg, const Env& e)
{
    return (reg & 0x8000u) ? e.level : (int16_t)(uint16_t)(reg << 1);
}

// Registers that drive voice v (0..47): the guest's or the private set.
inline const uint16_t* voice_regs(uint32_t v)
{
    return v < kVoices ? &g.regs[v * 8] : g.private_regs[v - kVoices];
}

// spu.cpp
// The interrupt check of a sound-RAM access: its range against the
// interrupt address while interrupts are on and none is flagged.
void irq_check_armed(uint32_t address, uint32_t length);
inline void irq_check(uint32_t address, uint32_t length)
{
    if ((g.regs[R_CTRL] & 0x40u) && !g.irq_flag) irq_check_armed(address, length);
}
void event_record(uint8_t kind, uint32_t voice, uint32_t value);

// spu_voice.cpp
struct EnvStep {
    int rate;
    bool decrease;
    bool exponential;
    bool release;
};
// One step of the envelope engine on level; returns true when the
// counter overflowed and the level was stepped.
bool envelope_step(int16_t& level, int32_t& counter, const EnvStep& s);
void sweep_step(uint16_t reg, Env& e);
// Renders one output sample of voice v (fetch, output, envelope, pitch);
// with a tap, an active voice also records what the shadow mixer needs.
int32_t voice_render(uint32_t v, bool noise, SpuShadowTapVoice* tap = nullptr);
// What a batch may do to sound RAM while it renders: the capture area is
// always written; write_from is where the reverb's writes start (the RAM's
// size when it writes nothing); irq_unit the armed interrupt address in
// 8-byte units, or -1.
struct SilentSpan {
    uint32_t write_from;
    int32_t irq_unit;
};
// Steps a voice that is not playing over up to count samples of a live
// batch, as the mixing loop would (its volume sweeps, then fetch and pitch),
// all of it silent. Stops before the first sample whose fetch reads sound
// RAM the batch may write or could hit the interrupt address, where the
// order among the batch's other accesses matters; returns the samples done.
uint32_t voice_step_silent(uint32_t v, uint32_t count, const SilentSpan& span);
void noise_step(uint16_t ctrl);
extern const int16_t kGaussTable[512];

// spu_reverb.cpp
void reverb_step(int16_t in_left, int16_t in_right, bool write_enable);

// spu_rings.cpp
bool cd_ring_pop(int16_t& l, int16_t& r);
uint32_t cd_ring_frames();
uint64_t cd_push_frames();
uint64_t cd_overflow_frames();
uint64_t& cd_underflow_frames();
void output_append(const int16_t* frames, uint32_t count);
void rings_reset();

// spu_mix.cpp
void mixer_reset();
// Guest cycles since the last rendered sample (0 while unanchored).
uint32_t mixer_clock_phase(uint64_t now);
// Anchors the clock so that the next sample falls phase cycles after the
// last one rendered, as of now.
void mixer_anchor(uint64_t now, uint32_t phase);
// Whether batches step their silent voices ahead of the sample loop (on
// by default; off renders every voice sample by sample, for comparison).
void mixer_set_silent_ahead(bool on);

// spu_shadow.cpp
// Starts the taps of a batch: zero-filled records, or null while the
// shadow is off.
SpuShadowTapFrame* shadow_tap_begin(uint32_t count);
void shadow_tap_set_frames(uint32_t n);

}  // namespace spu
