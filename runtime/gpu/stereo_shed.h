// When a stereo pair costs more than its budget, pairs are skipped so the
// guest and the presenter keep their pace; a probe pair is let through
// after a bounded streak or time, and shedding ends only when pairs are
// clearly cheaper than the budget. Times are host monotonic milliseconds.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StereoShedPolicy {
    int32_t enabled;
    double budget_ms;
    double probe_ms;     // longest shedding time before a probe pair
    uint32_t max_streak; // most pairs shed in a row before a probe pair
    double hysteresis;   // shedding ends below budget * hysteresis
    double avg_ms;
    int32_t shedding;
    int32_t probe; // the next measured pair replaces the average
    uint32_t streak;
    uint64_t streak_start_ms;
    uint64_t last_pair_ms;
    int32_t has_pair;
    uint64_t samples;
    uint64_t total_sheds;
} StereoShedPolicy;

void stereo_shed_policy_init(StereoShedPolicy* p);
// PSX_STEREO_SHED, _PROBE_MS, _MAX_STREAK, _HYSTERESIS, each when set.
void stereo_shed_policy_configure_from_env(StereoShedPolicy* p);
void stereo_shed_policy_set_budget(StereoShedPolicy* p, double ms);
void stereo_shed_policy_reset(StereoShedPolicy* p);
int stereo_shed_policy_should_shed(StereoShedPolicy* p, uint64_t now_ms);
void stereo_shed_policy_note_pair(StereoShedPolicy* p, double ms, uint64_t now_ms, int published);
uint32_t stereo_shed_policy_streak_sheds(const StereoShedPolicy* p);
uint32_t stereo_shed_policy_streak_ms(const StereoShedPolicy* p, uint64_t now_ms);
double stereo_shed_policy_avg_ms(const StereoShedPolicy* p);
uint64_t stereo_shed_policy_pair_age_ms(const StereoShedPolicy* p, uint64_t now_ms);

#ifdef __cplusplus
}
#endif
