// Pacing arithmetic of frame generation: present-clock slots and steps,
// the cost estimate of one generated frame, a circuit breaker that blocks
// generation for a growing time after trouble, and a ceiling on frames per
// interval that falls on trouble and climbs back. Plain functions over
// caller-owned records; times in seconds unless named _ns, rates in hertz.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FgCostEstimator {
    double estimate;  // seconds per generated frame, 0 = none yet
    int32_t samples;
    int32_t cold_skipped;
    int32_t probes;
    int32_t cold_left;  // samples still to be ignored
    int32_t probing;    // 1 while a re-probe runs
    double over_since;  // -1 = not over budget
    double probe_start;
    double interval;  // current re-probe interval
    double interval_base;
    double interval_cap;
    int32_t clamp;  // limit a sample to four times the estimate
} FgCostEstimator;

typedef struct FgBreaker {
    double open_until;  // blocked while now < open_until
    double backoff;     // last block length, 0 = none yet
    double last_end;
    double base;
    double max;
    double window;
    uint32_t trips;
    const char* reason;  // last trip reason
} FgBreaker;

typedef struct FgCeiling {
    int32_t level;  // largest number of generated frames per interval now
    int32_t max;
    double last_step;
    double interval;  // climb interval
} FgCeiling;

typedef struct FgPaceNote {
    double expected;
    int32_t started;
} FgPaceNote;

int fg_slots(double flip_s, double refresh_hz);
double fg_plan_hz(double flip_s, double refresh_hz);
int fg_plan(double flip_s, double plan_hz, double real_cost_s, double gen_cost_s, double budget_frac, int max_n);
double fg_step_s(double flip_s, double refresh_hz, int n);
uint64_t fg_next_due(uint64_t prev_ns, uint64_t now_ns, uint64_t period_ns);
double fg_clock_phase(uint64_t a, uint64_t b, uint64_t c);
// 1 when now is later than expected by more than the tolerance.
int fg_pace_note(FgPaceNote* state, double now, double period, double tolerance);

void fg_cost_init(FgCostEstimator* est, double interval_base, double interval_cap);
void fg_cost_cold(FgCostEstimator* est, int n);
void fg_cost_add(FgCostEstimator* est, double sample_s, double budget_s);
double fg_cost_estimate(FgCostEstimator* est, double now, double budget_s);

void fg_breaker_init(FgBreaker* brk, double base_s, double max_s, double window_s);
void fg_breaker_trip(FgBreaker* brk, double now, const char* reason);
// 1 when generation is not blocked.
int fg_breaker_open(const FgBreaker* brk, double now);

void fg_ceiling_init(FgCeiling* ceil, int max, double interval_s);
void fg_ceiling_trip(FgCeiling* ceil, int n, double now);
int fg_ceiling_get(FgCeiling* ceil, double now);

#ifdef __cplusplus
}
#endif
