// Steps both dynamic-resolution controllers share: the area cost model,
// the per-level relapse memory and learning the scaled share.
#pragma once
#include <algorithm>

#include "host/dynres/dynres_controllers.h"

namespace dynres_detail {

constexpr double kNever = -1e9;
// Window sums and scheduled times are compared with this slack, so a window
// of exactly window_s (or a delay of exactly n windows) completes on time.
constexpr double kSlack = 1e-9;

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline double predict(double w, double load, int from, int to)
{
    if (from < 1 || to < 1) return load;
    const double ratio = double(to) * to / (double(from) * from);
    return load * (ratio * w + (1.0 - w));
}

inline void reset_levels(DynresLevelMemory* lv, double penalty)
{
    for (int i = 0; i <= DYNRES_MAX_LEVEL; ++i) {
        lv[i].last_up = kNever;
        lv[i].up_blocked_until = kNever;
        lv[i].penalty_s = penalty;
    }
}

// A level left within relapse_window_s of reaching it by an up step is
// blocked for its penalty, which doubles; its last-up time is forgotten.
// Returns 1 when a relapse was counted.
inline int note_leaving(DynresLevelMemory& m, double now, double window, double max_penalty)
{
    int relapse = 0;
    if (m.last_up > kNever && now - m.last_up < window) {
        m.up_blocked_until = now + m.penalty_s;
        m.penalty_s = std::min(m.penalty_s * 2.0, max_penalty);
        relapse = 1;
    }
    m.last_up = kNever;
    return relapse;
}

inline void forget_penalties(DynresLevelMemory* lv, double now, double reset, double base)
{
    for (int i = 0; i <= DYNRES_MAX_LEVEL; ++i) {
        if (lv[i].last_up > kNever && now - lv[i].last_up >= reset) {
            lv[i].penalty_s = base;
            lv[i].last_up = kNever;
        }
    }
}

inline double up_blocked(const DynresLevelMemory* lv, int level, double now)
{
    if (level < 0 || level > DYNRES_MAX_LEVEL) return 0.0;
    return std::max(0.0, lv[level].up_blocked_until - now);
}

// Moves w toward the share a finished step showed.
inline void learn(double& w, double rate, const DynresStep& st, double after)
{
    if (st.load_before <= 0.05 || st.from == st.to) return;
    const double area = double(st.to) * st.to / (double(st.from) * st.from) - 1.0;
    double observed = (after / st.load_before - 1.0) / area;
    observed = std::clamp(observed, 0.1, 0.95);
    w += (observed - w) * rate;
}

// The limits and memory both controllers start from: ceiling 1..32, floor
// 1..ceiling, level within them, every "last" time never.
template <class S> void init_limits(S* s, int floor, int ceiling, int start)
{
    s->ceiling = clampi(ceiling, 1, DYNRES_MAX_LEVEL);
    s->floor = clampi(floor, 1, s->ceiling);
    s->level = clampi(start, s->floor, s->ceiling);
    s->w = s->p.scaled_share;
    s->hold_until = kNever;
    s->last_step_time = s->last_down_time = kNever;
    reset_levels(s->lv, s->p.relapse_block_s);
    s->down_blocked_until = kNever;
    s->down_block_s = s->p.down_block_s;
    s->reason = "start";
    s->reason_time = kNever;
}

// Pins (level >= 1, clamped) or releases the level.
template <class S> void pin_level(S* s, int level)
{
    if (level >= 1) {
        s->forced = s->level = clampi(level, s->floor, s->ceiling);
        s->reason = "forced";
    } else {
        s->forced = 0;
        s->reason = "force released";
    }
}

template <class S> void extend_hold(S* s, double now, double seconds)
{
    s->hold_until = std::max(s->hold_until, now + std::max(0.0, seconds));
}

} // namespace dynres_detail
