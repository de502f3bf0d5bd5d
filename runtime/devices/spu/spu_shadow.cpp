// The shadow mixer: its switch, the per-batch voice taps the mixer fills, the
// Catmull-Rom float mix built from them, the CD-input bypass and the hand-over
// of the output between the exact mix and the shadow as the verifier rules.
#include "devices/spu/spu_shadow.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "config/psx_switches.h"
#include "devices/spu/spu_internal.h"

namespace spu {

namespace {

SpuShadowTapFrame s_tap[SPU_SHADOW_TAP_FRAMES];
// Frames of s_tap that hold this batch's data. It is 0 from shadow_tap_begin until the mixer
// reports its count, so an old batch is not mixed again.
uint32_t s_tap_frames;

float s_shadow_l[SPU_SHADOW_TAP_FRAMES];
float s_shadow_r[SPU_SHADOW_TAP_FRAMES];

bool s_cfg;
// -1 means not evaluated yet; spu_shadow_enabled then caches 0 or 1.
int s_enabled = -1;

// CD frames gone from the ring as of the last look, used to notice audio that came and went
// between two batches.
uint64_t s_cd_consumed;
bool s_cd_bypass;

SpuShadowInfo s_info;
ShadowVerifier s_verifier;

// Tap volumes are already halved, so 16384 stands for a factor of 1.0.
constexpr float kQ14 = 1.0f / 16384.0f;
constexpr float kQ15 = 1.0f / 32768.0f;

// PSX_AUDIO_SHADOW: *on gets the switch when the variable is set. "off"
// (and "false", "no") is off, though its first character would say on.
bool shadow_env_switch(bool* on)
{
    const char* v = psx_switch_text(PSX_SW_AUDIO_SHADOW);
    // Leaves *on alone, so the host's setting stands.
    if (!v) return false;
    if (!strcasecmp(v, "off") || !strcasecmp(v, "false") || !strcasecmp(v, "no")) {
        *on = false;
        return true;
    }
    *on = v[0] != '\0' && strchr("1tTyYoO", v[0]) != nullptr;
    return true;
}

float catmull_rom(const SpuShadowTapVoice& e)
{
    const float p0 = e.s[0], p1 = e.s[1], p2 = e.s[2], p3 = e.s[3];
    const float h = 0.5f * p3;
    const float t = e.t;
    // Cubic in Horner form: t = 0 gives p1 and t = 1 gives p2. For points 0, 100, 100, 0 and t =
    // 0.5 it yields 112.5, and an envelope of 16384 halves that to 56.25. The result is in 16-bit
    // sample units.
    const float y = (((1.5f * p1 - 0.5f * p0 - 1.5f * p2 + h) * t + (p0 - 2.5f * p1 + 2.0f * p2 - h)) * t +
                     (0.5f * p2 - 0.5f * p0)) * t + p1;
    return y * ((float)e.env * kQ15);
}

void shadow_mix(uint32_t n, float gain)
{
    for (uint32_t j = 0; j < n; ++j) {
        const SpuShadowTapFrame& f = s_tap[j];
        // A muted frame is still written as zeros, because the verifier compares it with the exact
        // mix too.
        if (!f.enabled) {
            s_shadow_l[j] = s_shadow_r[j] = 0.0f;
            continue;
        }
        float l_sum = 0.0f, r_sum = 0.0f;
        for (const SpuShadowTapVoice& e : f.voices) {
            if (!e.valid) continue;
            const float y = catmull_rom(e);
            l_sum += y * (float)e.vol_l * kQ14;
            r_sum += y * (float)e.vol_r * kQ14;
        }
        // kQ15 comes last and brings the sum to the -1..1 scale of the judge: one voice at 16384,
        // all volumes and the gain at 1.0, gives 0.5.
        s_shadow_l[j] = (float)f.main_l * kQ14 * l_sum * gain * kQ15;
        s_shadow_r[j] = (float)f.main_r * kQ14 * r_sum * gain * kQ15;
    }
}

int16_t to_pcm(float x)
{
    const float v = x * 32768.0f;
    // Clamped before the cast, since converting a float outside the int16_t range is undefined.
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return (int16_t)v;  // truncates toward zero
}

void info_from_verifier()
{
    s_info.enabled = 1;
    s_info.engaged = s_verifier.engaged;
    s_info.degrade_count = s_verifier.degrade_count;
    s_info.correlation = s_verifier.last_correlation;
    s_info.level_ratio = s_verifier.last_level_ratio;
    s_info.gain = s_verifier.gain;
}

// CD or XA audio came in or is still queued while CD input is mixed: the
// shadow does not model it, so the exact mix goes out untouched. Returns
// true while bypassing.
bool cd_bypass()
{
    const uint64_t held = cd_ring_frames();
    const uint64_t consumed = cd_push_frames() - held;
    // With 588 frames pushed and 100 queued, 488 are consumed. Once the queue drains, 588 differs
    // from 488 and that batch is bypassed as well; the next one, with no change, is not.
    if (held != 0 || consumed != s_cd_consumed) {
        s_cd_consumed = consumed;
        if (g.regs[R_CTRL] & 1u) {
            // Done once on entering a bypass, not per batch. Resetting the verifier discards its
            // earlier verdict, so the shadow has to earn the output again afterwards.
            if (!s_cd_bypass) {
                shadow_verifier_init(&s_verifier);
                s_info.engaged = 0;
                s_info.correlation = 0.0f;
                s_info.level_ratio = 0.0f;
                snprintf(s_info.message, sizeof s_info.message, "%s",
                         "CD/XA input uses the complete cae canonical mix");
                s_info.gain = 1.0f;
                fprintf(stderr, "[spu_shadow] CD/XA input: canonical mix immediately\n");
            }
            s_cd_bypass = true;
            return true;
        }
    }
    s_cd_bypass = false;
    return false;
}

}  // namespace

SpuShadowTapFrame* shadow_tap_begin(uint32_t count)
{
    // Cleared before the switch is tested, so turning the shadow off leaves no stale count behind.
    s_tap_frames = 0;
    if (!spu_shadow_enabled()) return nullptr;
    if (count > SPU_SHADOW_TAP_FRAMES) count = SPU_SHADOW_TAP_FRAMES;
    // Clears every valid flag, so voices the mixer does not record are skipped by shadow_mix.
    memset(s_tap, 0, sizeof(SpuShadowTapFrame) * count);
    return s_tap;
}

// Called once the frames are filled and before spu_shadow_process. n must not exceed
// SPU_SHADOW_TAP_FRAMES, as it bounds the indexing of the tap and shadow arrays.
void shadow_tap_set_frames(uint32_t n) { s_tap_frames = n; }

}  // namespace spu

using namespace spu;

extern "C" {

int spu_shadow_set_enabled(int on)
{
    s_cfg = on != 0;
    s_enabled = -1;
    // Echoes the request. The environment variable may still overrule it at the next query.
    return on != 0;
}

int spu_shadow_enabled(void)
{
    if (s_enabled < 0) {
        bool on = s_cfg;
        shadow_env_switch(&on);
        s_enabled = on ? 1 : 0;
    }
    return s_enabled;
}

void spu_shadow_reset(void)
{
    s_cd_consumed = 0;
    s_cd_bypass = false;
    s_tap_frames = 0;
    shadow_verifier_init(&s_verifier);
    memset(&s_info, 0, sizeof s_info);
    s_info.enabled = (uint32_t)spu_shadow_enabled();
    s_info.gain = 1.0f;
}

void spu_shadow_process(int16_t* block, int32_t count)
{
    if (!spu_shadow_enabled() || !block || count < 1) return;
    if (cd_bypass()) return;

    // Frames beyond the recorded taps are neither judged nor replaced and keep the exact mix.
    const uint32_t n = s_tap_frames < (uint32_t)count ? s_tap_frames : (uint32_t)count;
    shadow_mix(n, s_verifier.gain);
    const bool was_engaged = s_verifier.engaged != 0;
    // Must run before the block is overwritten, since the block is the exact mix the shadow is
    // measured against.
    for (uint32_t j = 0; j < n; ++j)
        shadow_verifier_judge(&s_verifier, (float)block[2 * j] * kQ15, (float)block[2 * j + 1] * kQ15,
                              s_shadow_l[j], s_shadow_r[j]);
    info_from_verifier();
    // Reports only the change from engaged to not engaged; clearing the reason keeps it from being
    // reported twice.
    if (was_engaged && !s_verifier.engaged && s_verifier.reason[0]) {
        snprintf(s_info.message, sizeof s_info.message, "%s", s_verifier.reason);
        fprintf(stderr, "[spu_shadow] DEGRADED: reverting to canon SPU mix \xE2\x80\x94 %s\n", s_verifier.reason);
        s_verifier.reason[0] = '\0';
    }
    // The verdict after the last frame rules the whole batch: if the verifier engages midway,
    // earlier frames are replaced too. The mix was built with the gain from before this batch.
    if (!s_verifier.engaged) return;
    for (uint32_t j = 0; j < n; ++j) {
        block[2 * j] = to_pcm(s_shadow_l[j]);
        block[2 * j + 1] = to_pcm(s_shadow_r[j]);
    }
}

SpuShadowTapFrame* spu_shadow_tap_buffer(void) { return s_tap; }
uint32_t spu_shadow_tap_count(void) { return s_tap_frames; }

void spu_shadow_get_info(SpuShadowInfo* out)
{
    if (out) *out = s_info;
}

}  // extern "C"
