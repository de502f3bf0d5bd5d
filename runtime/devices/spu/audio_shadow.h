// Verifier of the enhanced audio path: follows the level envelopes of the
// exact mix and of the shadow mix, judges windows of about 1.5 s for level
// and shape agreement, calibrates the shadow's gain once and decides when
// the shadow may stand on the output (and when it must step back).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SHADOW_VERIFIER_HISTORY 1024u

typedef struct ShadowVerifier {
    float env[4]; /* canonical left, right, shadow left, right */
    float canon_hist[SHADOW_VERIFIER_HISTORY][2];
    float shadow_hist[SHADOW_VERIFIER_HISTORY][2];
    uint32_t hist_index;
    uint32_t decimation;
    uint32_t fail_streak;
    float gain;
    uint8_t calibrated;
    float ratio_hist[3];
    uint32_t ratio_count;
    uint8_t engaged;
    uint32_t passes_required;
    uint32_t passes;
    uint64_t degrade_count;
    char reason[160];
    float last_correlation;
    float last_level_ratio;
} ShadowVerifier;

enum { SHADOW_NO_VERDICT = 0, SHADOW_PASS = 1, SHADOW_FAIL = 2 };

void shadow_verifier_init(ShadowVerifier* v);
/* One output frame of both mixes, full scale 1.0; returns a SHADOW_* verdict
   at the end of each judged window, SHADOW_NO_VERDICT otherwise. */
int shadow_verifier_judge(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r);

#ifdef __cplusplus
}
#endif
