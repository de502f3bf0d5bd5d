// Enhanced audio: beside the exact integer mix the mixer records per-voice
// taps, from which a floating-point shadow mix with cubic interpolation is
// built. The shadow replaces the output only while the verifier has proven
// that it agrees with the exact mix; CD and XA audio always bypass it.
// Emulation thread only, inside the mixer's catch-up.
#pragma once
#include <stdint.h>

#include "devices/spu/audio_shadow.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPU_SHADOW_TAP_VOICES 48u
#define SPU_SHADOW_TAP_FRAMES 2048u

typedef struct SpuShadowTapVoice {
    int16_t s[4];  /* samples at sample_idx - 1 (>= 0), +0, +1, +2 (<= 27) */
    float t;       /* phase / 4096, the whole counter */
    int16_t env;
    int16_t vol_l; /* effective volume >> 1 */
    int16_t vol_r;
    uint8_t valid; /* the voice produced an output sample this frame */
} SpuShadowTapVoice;

typedef struct SpuShadowTapFrame {
    SpuShadowTapVoice voices[SPU_SHADOW_TAP_VOICES];
    int16_t main_l; /* effective main volume >> 1 */
    int16_t main_r;
    int32_t enabled; /* SPUCNT bit 15 */
} SpuShadowTapFrame;

typedef struct SpuShadowInfo {
    uint32_t enabled;
    uint32_t engaged; /* the shadow is on the output */
    uint64_t degrade_count;
    float correlation;
    float level_ratio;
    float gain;
    char message[160];
} SpuShadowInfo;

/* The host's enhanced-audio setting; the environment switch is evaluated
   again at the next query. Returns on != 0. */
int spu_shadow_set_enabled(int on);
/* PSX_AUDIO_SHADOW when set, else the host's setting; cached. */
int spu_shadow_enabled(void);
void spu_shadow_reset(void);
/* After each mixer batch: may replace the interleaved block in place. */
void spu_shadow_process(int16_t* block, int32_t count);
SpuShadowTapFrame* spu_shadow_tap_buffer(void);
uint32_t spu_shadow_tap_count(void);
void spu_shadow_get_info(SpuShadowInfo* out);

#ifdef __cplusplus
}
#endif
