// The two dynamic-resolution controllers: plain decision logic with no
// knowledge of the renderer. The frame-time controller (dynres_) is fed once
// per VBlank with the frame period, the real interval and the busy time; the
// render-thread controller (dynrt_) with the render thread's cost and queue
// back-pressure. Both work on windows of samples, step by whole scale levels
// between a floor and a ceiling, predict a step's effect from a learned
// share of the load that scales with pixel area, check a step afterwards and
// keep per-level penalties against oscillation. Times are seconds; a level
// is the integer internal scale 1..32. One thread at a time.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DYNRES_MAX_LEVEL 32

typedef struct DynresParams {
    double window_s;
    double late_factor;
    double gap_factor;
    double gap_hold_s;
    double busy_load;
    int32_t busy_late;
    double busy2_load;
    double down_target;
    double down_interval_s;
    int32_t down_late_now;
    double not_bound_ratio;
    double undo_delay_s;
    double down_block_s;
    double down_block_max_s;
    double down_block_reset_s;
    double up_load;
    double up_headroom_s;
    double up_after_up_s;
    double up_after_down_s;
    double relapse_window_s;
    double relapse_block_s;
    double relapse_block_max_s;
    double relapse_reset_s;
    double scaled_share;
    double learn_rate;
    double step_cost_s;
} DynresParams;

// A step under evaluation.
typedef struct DynresStep {
    int32_t pending;
    int32_t from, to;
    int32_t windows_since;
    int32_t was_down;
    double load_before;
    double predicted;
    double bp_before; // render-thread controller only
} DynresStep;

// Per-level oscillation memory.
typedef struct DynresLevelMemory {
    double last_up;         // time of the last up step into the level; -1e9 never
    double up_blocked_until;
    double penalty_s;
} DynresLevelMemory;

typedef struct DynresState {
    DynresParams p;
    int32_t floor, ceiling, level, forced;
    double w;
    // the window being filled
    double sum_period, sum_busy, sum_interval;
    int32_t samples, late;
    // the last completed window
    double last_load, last_fps;
    int32_t last_late, last_completed;
    double prev_load; // -1 none
    double hold_until;
    double headroom_s;
    int32_t up_armed;
    double last_step_time, last_down_time;
    int32_t last_step_up;
    DynresLevelMemory lv[DYNRES_MAX_LEVEL + 1];
    double down_blocked_until, down_block_s, last_not_bound;
    DynresStep step;
    int32_t undo_level;
    double undo_not_before;
    double step_cost_s;
    uint64_t downs, ups, undos, relapses, windows, held_windows;
    const char* reason;
    double reason_time;
} DynresState;

typedef struct DynresSample {
    double period;
    double interval;
    double busy;
    int32_t skip;
} DynresSample;

typedef struct DynrtParams {
    double window_s;
    double budget_margin;
    int32_t over_windows;
    double over_interval_load;
    double queue_full_share;
    double queue_free_share;
    double guest_interval_factor;
    double guest_cost_factor;
    double up_load;
    double up_headroom_s;
    double up_interval_s;
    double strike_ratio;
    double down_block_s;
    double down_block_max_s;
    double down_block_reset_s;
    double strike_expiry_s;
    double relapse_window_s;
    double relapse_block_s;
    double relapse_block_max_s;
    double relapse_reset_s;
    double scaled_share;
    double learn_rate;
    double gap_factor;
    double gap_hold_s;
    double min_frame_ratio;
    double descent_arm_s;
    double descent_target;
} DynrtParams;

typedef struct DynrtState {
    DynrtParams p;
    int32_t floor, ceiling, level, forced;
    double w;
    // the window being filled
    double sum_period, sum_interval, sum_cost, sum_bp, sum_fg_cost;
    int32_t samples, frames;
    // the last completed window
    double last_load, last_bp_share, last_fps, last_load_no_fg;
    int32_t last_completed, last_guest_bound, last_over;
    int32_t over_count;
    double hold_until;
    double headroom_s;
    double last_step_time, last_down_time;
    DynresLevelMemory lv[DYNRES_MAX_LEVEL + 1];
    double down_blocked_until, down_block_s, last_strike_out;
    DynresStep step;
    int32_t strike, strike_level;
    double strike_time;
    int32_t descent_armed, descent_used;
    double descent_expiry; // 0 = not set yet
    uint64_t downs, ups, undos, relapses, windows, held_windows, guest_bound_windows, thin_windows,
        fast_descents;
    const char* reason;
    double reason_time;
} DynrtState;

typedef struct DynrtSample {
    double period;
    double interval;
    int32_t frames;
    double cost; // frame generation included
    double backpressure;
    int32_t skip;
    double fg_cost;
} DynrtSample;

void dynres_default_params(DynresParams* out);
void dynrt_default_params(DynrtParams* out);

void dynres_init(DynresState* s, const DynresParams* params, int floor, int ceiling, int start);
void dynrt_init(DynrtState* s, const DynrtParams* params, int floor, int ceiling, int start);

// Feed one sample; the level in force.
int dynres_sample(DynresState* s, double now, const DynresSample* sample);
int dynrt_sample(DynrtState* s, double now, const DynrtSample* sample);

void dynres_hold(DynresState* s, double now, double seconds);
void dynrt_hold(DynrtState* s, double now, double seconds);

// level >= 1 pins it (clamped); below 1 releases. The level in force.
int dynres_force(DynresState* s, int level);
int dynrt_force(DynrtState* s, int level);

// Seconds until up steps into `level` are allowed again.
double dynres_up_blocked_s(const DynresState* s, int level, double now);
double dynrt_up_blocked_s(const DynrtState* s, int level, double now);

// load at level `to`, seen at level `from`.
double dynres_predict(const DynresState* s, double load, int from, int to);
double dynrt_predict(const DynrtState* s, double load, int from, int to);

void dynres_note_step_cost(DynresState* s, double seconds);
void dynrt_arm_descent(DynrtState* s);
int dynrt_descent_target(const DynrtState* s, double load, int level);

#ifdef __cplusplus
}
#endif
