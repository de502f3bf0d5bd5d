// The mixing loop and its clock: one stereo sample per 768 guest cycles,
// rendered lazily up to the current cycle in batches of at most 2048 and
// appended to the output ring unless the output gate suppresses them.
#include "psx_guest_clock.h"
#include "devices/spu/spu_internal.h"

namespace spu {

namespace {

// Also the size of the two block buffers, so render_batch must not be given more. A span of 5000
// due samples is rendered as 2048, 2048 and 904.
constexpr uint32_t kBatch = 2048;

// Guest cycle of the last sample boundary. It moves on by whole multiples of 768, so the cycles
// left over count towards the next sample.
uint64_t s_clock;
bool s_clock_valid;
// Keeps spu_catch_up from starting a second render, over the same static buffers, when a callback
// reached from the first one calls back in.
bool s_catching_up;
bool s_silent_ahead = true;
spu_output_gate_fn s_gate;
spu_pcm_overlay_fn s_overlay;

int16_t s_block[kBatch * 2];
int16_t s_voice_block[kBatch * 2];

// Works in 32 bits, so -32768 gives 32768 instead of overflowing.
uint32_t mag16(int32_t v) { return v < 0 ? (uint32_t)(-v) : (uint32_t)v; }

uint32_t voice_mask(uint32_t lo_reg) { return (uint32_t)g.regs[lo_reg] | ((uint32_t)g.regs[lo_reg + 1] << 16); }

void tap_frame_end(SpuShadowTapFrame* tap, uint32_t j, int32_t main_l, int32_t main_r, bool enabled)
{
    if (!tap) return;
    tap[j].main_l = (int16_t)(main_l >> 1);
    tap[j].main_r = (int16_t)(main_r >> 1);
    tap[j].enabled = enabled ? 1 : 0;
    shadow_tap_set_frames(j + 1);
}

// An inactive console voice still counts while its pitch is non-zero or its sample index is past
// 27, because it can still move on or fetch. Private voices count only while active.
bool voices_live()
{
    const uint32_t count = g.private_enabled ? kAllVoices : kVoices;
    for (uint32_t n = 0; n < count; ++n)
        if (g.voices[n].active) return true;
    for (uint32_t n = 0; n < kVoices; ++n)
        if ((g.regs[n * 8 + 2] & 0x3FFFu) != 0 || g.voices[n].sample_idx > 27) return true;
    return false;
}

void render_batch(uint32_t count, bool queue)
{
    // Read once for the whole batch: register accesses catch the mixer up first, so a new value
    // applies from the next batch.
    const uint16_t ctrl = g.regs[R_CTRL];
    const int32_t cd_vol_l = (int16_t)g.regs[R_CD_VOL_L], cd_vol_r = (int16_t)g.regs[R_CD_VOL_R];
    const uint32_t eon = voice_mask(R_EON_LO);
    const bool priv = g.private_enabled != 0;
    const bool enabled = (ctrl & 0x8000u) != 0;
    const bool live = enabled && voices_live();
    uint32_t batch_peak = 0;
    SpuShadowTapFrame* const tap = shadow_tap_begin(count);

    // Voices not playing are heard as nothing: each is stepped over the
    // batch on its own first, up to a fetch whose order matters, and the
    // sample loop takes the rest from the sample where it stopped.
    const uint32_t count_v = priv ? kAllVoices : kVoices;
    // from[n] is the first sample the loop must render for voice n, set only while live.
    // loop_voices lists, in ascending order, the voices with samples left. A silent voice that
    // stops at 300 of 2048 joins the loop at j = 300; one that reaches 2048 is left out.
    uint32_t from[kAllVoices];
    uint8_t loop_voices[kAllVoices];
    uint32_t n_loop = 0;
    if (live) {
        const bool armed = (ctrl & 0x40u) && !g.irq_flag;
        // The work-area start register counts 8-byte units, so 0xE000 puts the reverb's first
        // possible write at byte 0x70000.
        const SilentSpan span = {(ctrl & 0x80u) ? (uint32_t)g.regs[R_REV_BASE] * 8u : SPU_RAM_BYTES,
                                 armed ? (int32_t)g.regs[R_IRQ_ADDR] : -1};
        for (uint32_t n = 0; n < count_v; ++n) {
            from[n] = s_silent_ahead && !g.voices[n].active ? voice_step_silent(n, count, span) : 0;
            if (from[n] < count) loop_voices[n_loop++] = (uint8_t)n;
        }
    }

    for (uint32_t j = 0; j < count; ++j) {
        int16_t* out = &s_block[2 * j];
        int16_t* vout = &s_voice_block[2 * j];
        // Taken before the sweep step below, so a main sweep's new level is first heard on the
        // next sample.
        const int32_t main_l = volume_effective(g.regs[R_MAIN_L], g.sweep_main_env[0]);
        const int32_t main_r = volume_effective(g.regs[R_MAIN_R], g.sweep_main_env[1]);
        // With the SPU off, the sample is silence and nothing else moves: the sweeps, CD ring,
        // capture position, noise and reverb all stay where they are.
        if (!enabled) {
            out[0] = out[1] = vout[0] = vout[1] = 0;
            tap_frame_end(tap, j, main_l, main_r, false);
            continue;
        }
        for (int s = 0; s < 2; ++s)
            if (g.regs[R_MAIN_L + s] & 0x8000u) sweep_step(g.regs[R_MAIN_L + s], g.sweep_main_env[s]);

        int32_t dry_l = 0, dry_r = 0, rev_l = 0, rev_r = 0;
        int32_t voice1 = 0, voice3 = 0;
        if (live) {
            // All voice sweeps step before any voice renders. Unlike the main volume, a voice's
            // volume is read after its step and so uses the new level.
            for (uint32_t k = 0; k < n_loop; ++k) {
                const uint32_t n = loop_voices[k];
                if (j < from[n]) continue;
                const uint16_t* r = voice_regs(n);
                for (int s = 0; s < 2; ++s)
                    if (r[s] & 0x8000u) sweep_step(r[s], g.sweep_voice_env[n][s]);
            }
            const uint32_t non = voice_mask(R_NON_LO);
            for (uint32_t k = 0; k < n_loop; ++k) {
                const uint32_t n = loop_voices[k];
                if (j < from[n]) continue;
                const bool console = n < kVoices;
                const bool noise = console ? (non >> n) & 1u : (g.private_modes[n - kVoices] & 1u);
                SpuShadowTapVoice* const tv = tap ? &tap[j].voices[n] : nullptr;
                const int32_t v = voice_render(n, noise, tv);
                // Kept before volume is applied, for the capture buffers. A voice already stepped
                // ahead leaves its 0 here, which is what it would have produced.
                if (n == 1) voice1 = v;
                if (n == 3) voice3 = v;
                const bool tapped = tv && tv->valid;
                // A zero output adds nothing to the mix, but a tapped voice still needs its
                // volumes recorded.
                if (v == 0 && !tapped) continue;
                const uint16_t* r = voice_regs(n);
                const int32_t vl = volume_effective(r[0], g.sweep_voice_env[n][0]);
                const int32_t vr = volume_effective(r[1], g.sweep_voice_env[n][1]);
                if (tapped) {
                    tv->vol_l = (int16_t)(vl >> 1);
                    tv->vol_r = (int16_t)(vr >> 1);
                }
                if (v == 0) continue;
                // Volumes are fractions of 0x8000: register 0x3FFF becomes 0x7FFE, which turns an
                // output of 16384 into 16383. The reverb send below takes this scaled value.
                const int32_t tl = (v * vl) >> 15;
                const int32_t tr = (v * vr) >> 15;
                dry_l += tl;
                dry_r += tr;
                const bool send = console ? (eon >> n) & 1u : (g.private_modes[n - kVoices] & 2u) != 0;
                if (send) {
                    rev_l += tl;
                    rev_r += tr;
                }
            }
            // Only the traced copy is clamped here. The running sums keep their full range until
            // CD audio and reverb have been added.
            vout[0] = clamp16(dry_l);
            vout[1] = clamp16(dry_r);
        } else {
            vout[0] = vout[1] = 0;
        }

        int16_t cd_l = 0, cd_r = 0;
        // The ring is popped even with CD input off, so it keeps draining in step with the output.
        // An empty ring counts as an underflow only with the input on and after something has been
        // pushed.
        if (!cd_ring_pop(cd_l, cd_r) && (ctrl & 1u) && cd_push_frames() != 0) ++cd_underflow_frames();
        if (ctrl & 1u) {
            const int32_t tl = (cd_l * cd_vol_l) >> 15, tr = (cd_r * cd_vol_r) >> 15;
            dry_l += tl;
            dry_r += tr;
            if (ctrl & 4u) {
                rev_l += tl;
                rev_r += tr;
            }
        }

        const uint32_t cap = g.capture_pos;
        // CD samples are captured before the CD volume. The four buffers start at 0, 0x400, 0x800
        // and 0xC00 and share one byte position, which wraps from 0x3FE to 0 after 512 samples.
        const int16_t captured[4] = {cd_l, cd_r, (int16_t)voice1, (int16_t)voice3};
        for (uint32_t k = 0; k < 4; ++k) {
            irq_check(k * 0x400u + cap, 2);
            ram_put16(k * 0x400u + cap, (uint16_t)captured[k]);
        }
        g.capture_pos = (cap + 2u) & 0x3FFu;

        noise_step(ctrl);

        int32_t reverb_l, reverb_r;
        // The reverb runs on every second sample. The first of a pair holds its input and repeats
        // the last output; the second averages both inputs, runs the step and outputs the midpoint
        // of old and new. Going from 100 to 200, the output is 100, 150, then 200.
        if (g.rev_phase == 0) {
            g.rev_in_hold_l = rev_l;
            g.rev_in_hold_r = rev_r;
            g.rev_phase = 1;
            reverb_l = g.rev_out_l;
            reverb_r = g.rev_out_r;
        } else {
            const int32_t old_l = g.rev_out_l, old_r = g.rev_out_r;
            reverb_step(clamp16((rev_l + g.rev_in_hold_l) >> 1), clamp16((rev_r + g.rev_in_hold_r) >> 1),
                        (ctrl & 0x80u) != 0);
            g.rev_phase = 0;
            reverb_l = (old_l + g.rev_out_l) >> 1;
            reverb_r = (old_r + g.rev_out_r) >> 1;
        }

        // Only the upper bound needs a check: -32768 × -32768 >> 15 gives 32768, while the lowest
        // possible result still fits 16 bits.
        int32_t l = (clamp16(dry_l + reverb_l) * main_l) >> 15;
        int32_t r = (clamp16(dry_r + reverb_r) * main_r) >> 15;
        if (l > 0x7FFF) l = 0x7FFF;
        if (r > 0x7FFF) r = 0x7FFF;
        out[0] = (int16_t)l;
        out[1] = (int16_t)r;
        if (l != 0 || r != 0) {
            ++g.nonzero_frames;
            const uint32_t m = mag16(l) > mag16(r) ? mag16(l) : mag16(r);
            if (m > batch_peak) batch_peak = m;
        }
        tap_frame_end(tap, j, main_l, main_r, true);
    }

    if (enabled) audio_trace_pcm(AUDIO_TAP_VOICES, s_voice_block, (int32_t)count);
    // Counts samples rendered with the SPU off or held back by the gate too. The peaks below
    // describe the mix before the shadow and overlay calls.
    g.render_frames += count;
    g.last_peak = batch_peak;
    if (batch_peak > g.peak) g.peak = batch_peak;
    spu_shadow_process(s_block, (int32_t)count);
    if (s_overlay) s_overlay(s_block, count);
    audio_trace_pcm(AUDIO_TAP_SPU_OUT, s_block, (int32_t)count);
    if (queue) output_append(s_block, count);
}

}  // namespace

// The sample clock runs from power-on, as the console's does: anchoring it
// at the first access instead would let a save state or a digest taken
// before that access move every later sample boundary.
void mixer_reset()
{
    s_clock = psx_get_cycle_count();
    s_clock_valid = true;
    s_catching_up = false;
}

void mixer_set_silent_ahead(bool on) { s_silent_ahead = on; }

uint32_t mixer_clock_phase(uint64_t now)
{
    // A clock that has gone back answers 0, where the unsigned difference would wrap.
    if (!s_clock_valid || now < s_clock) return 0;
    return (uint32_t)(now - s_clock);
}

void mixer_anchor(uint64_t now, uint32_t phase)
{
    // Whole samples in phase are dropped: now 10000 with phase 800 leaves 32, so the clock is set
    // to 9968 and the next sample falls at 10736. If now is smaller than the remainder, the clock
    // starts at now instead of wrapping.
    const uint32_t p = phase % SPU_CYCLES_PER_SAMPLE;
    s_clock = now < p ? now : now - p;
    s_clock_valid = true;
}

}  // namespace spu

using namespace spu;

extern "C" {

void spu_catch_up(void)
{
    const uint64_t now = psx_get_cycle_count();
    if (!s_clock_valid) {
        s_clock = now;
        s_clock_valid = true;
        return;
    }
    // The guest clock has moved back, so the mixer re-anchors there and renders nothing for the
    // jump.
    if (now < s_clock) {
        s_clock = now;
        return;
    }
    if (now - s_clock < SPU_CYCLES_PER_SAMPLE || s_catching_up) return;
    s_catching_up = true;
    const uint64_t due = (now - s_clock) / SPU_CYCLES_PER_SAMPLE;
    const uint64_t first = s_clock;
    // Moved on before any callback runs, so they already see the whole span as accounted for. With
    // 2000 cycles elapsed, 2 samples are due and 464 cycles carry over.
    s_clock += due * SPU_CYCLES_PER_SAMPLE;
    bool queue = true;
    // Asked once for the whole span, not per batch. A refusal only skips the output ring; voices,
    // reverb and sound RAM still advance.
    if (s_gate) {
        const uint32_t samples = due > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)due;
        queue = s_gate(first, samples) == 0;
    }
    for (uint64_t left = due; left > 0;) {
        const uint32_t count = left < kBatch ? (uint32_t)left : kBatch;
        render_batch(count, queue);
        left -= count;
    }
    s_catching_up = false;
}

// Null removes the gate, and every span is queued again.
void spu_set_output_gate(spu_output_gate_fn fn) { s_gate = fn; }
void spu_set_pcm_overlay(spu_pcm_overlay_fn fn) { s_overlay = fn; }

}  // extern "C"
