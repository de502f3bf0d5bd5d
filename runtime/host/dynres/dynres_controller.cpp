// The frame-time dynamic-resolution controller: decides the level from the
// share of each frame period the host was busy, in windows of frames.
#include <string.h>

#include "host/dynres/dynres_common.h"

using namespace dynres_detail;

namespace {

// The stamp must be the caller's own time value, because the trace compares it for equality to tie
// a reason to its window.
void decide(DynresState* s, double now, const char* reason)
{
    s->reason = reason;
    s->reason_time = now;
}

// Throws the window being filled away (counted when it had samples).
void discard_window(DynresState* s)
{
    // A run of skipped samples counts as one held window, since the first call leaves the window
    // empty.
    if (s->samples > 0) s->held_windows++;
    s->sum_period = s->sum_busy = s->sum_interval = 0.0;
    s->samples = s->late = 0;
}

// Leaves a waiting undo and the down block alone. A prev_load of -1 keeps the two-window busy test
// from pairing with a load seen before the interruption.
void drop_plans(DynresState* s)
{
    s->step.pending = 0;
    s->headroom_s = 0.0;
    s->up_armed = 0;
    s->prev_load = -1.0;
}

void begin_step(DynresState* s, double now, int to, int down, double before)
{
    DynresStep& st = s->step;
    st.pending = 1;
    st.from = s->level;
    st.to = to;
    st.windows_since = 0;
    st.was_down = down;
    st.load_before = before;
    // Must run before the level changes. With share 0.6, going from 4 to 3 at load 1.0 predicts
    // 9/16 * 0.6 + 0.4 = 0.7375.
    st.predicted = predict(s->w, before, s->level, to);
    s->level = to;
    s->last_step_time = now;
    s->last_step_up = !down;
}

// Ends the evaluation of a step at its second window.
void finish_step(DynresState* s, double now, double t)
{
    const DynresStep st = s->step;
    s->step.pending = 0;
    const double predicted_drop = st.load_before - st.predicted;
    const double achieved_drop = st.load_before - t;
    // In that example the predicted drop is 0.2625, and at ratio 0.3 a fall of less than about
    // 0.079 counts as no effect.
    if (st.was_down && predicted_drop > 0.0 && achieved_drop < s->p.not_bound_ratio * predicted_drop) {
        // Repeated failures double the block from 30 s up to 480 s; 300 quiet seconds bring it
        // back to 30.
        if (now - s->last_not_bound > s->p.down_block_reset_s) s->down_block_s = s->p.down_block_s;
        s->down_blocked_until = now + s->down_block_s;
        s->down_block_s = std::min(s->down_block_s * 2.0, s->p.down_block_max_s);
        s->last_not_bound = now;
        s->undo_level = st.from;
        s->undo_not_before = now + s->p.undo_delay_s;
        decide(s, now, "down step did not lower the load (not resolution-bound)");
        return;
    }
    learn(s->w, s->p.learn_rate, st, t);
}

void window_done(DynresState* s, double now, double length)
{
    const double t = s->last_load;
    const int r = s->last_late;

    // The second window is judged because an up step can begin mid-window, leaving old-level
    // samples in the first.
    if (s->step.pending && ++s->step.windows_since >= 2) finish_step(s, now, t);

    // The undo bypasses begin_step, so it is neither evaluated nor remembered as an up step that
    // could relapse.
    if (s->undo_level != 0 && now + kSlack >= s->undo_not_before) {
        const int target = clampi(s->undo_level, s->floor, s->ceiling);
        s->undo_level = 0;
        if (target != s->level) {
            s->level = target;
            s->undos++;
            s->last_step_up = 1;
            s->headroom_s = 0.0;
            s->up_armed = 0;
            s->last_step_time = now;
            decide(s, now, "undo");
        }
    }

    forget_penalties(s->lv, now, s->p.relapse_reset_s, s->p.relapse_block_s);
    const double p = s->prev_load;
    s->prev_load = t;
    // No new step starts while an earlier one is being judged or waits to be undone.
    if (s->step.pending || s->undo_level != 0) return;

    const bool busy = (t >= s->p.busy_load && r >= s->p.busy_late) || (t > s->p.busy2_load && p > s->p.busy2_load);
    if (!busy) {
        if (s->level >= s->ceiling) {
            s->headroom_s = 0.0;
            s->up_armed = 0;
            return;
        }
        // From level 3 to 4 with share 0.6 the factor is 1.467, so load 0.50 passes the 0.75 limit
        // and 0.52 does not. One failing window restarts the whole count.
        if (r == 0 && predict(s->w, t, s->level, s->level + 1) <= s->p.up_load)
            s->headroom_s += length;
        else
            s->headroom_s = 0.0;
        const double since = s->last_step_up ? s->p.up_after_up_s : s->p.up_after_down_s;
        // Arming is only permission; dynres_sample takes the step on a frame with enough idle
        // time.
        s->up_armed = s->headroom_s + kSlack >= s->p.up_headroom_s && now - s->last_step_time + kSlack >= since &&
                      up_blocked(s->lv, s->level + 1, now) <= 0.0;
        return;
    }

    s->headroom_s = 0.0;
    s->up_armed = 0;
    if (s->level <= s->floor || now < s->down_blocked_until) return;
    if (!(now - s->last_down_time + kSlack >= s->p.down_interval_s || r >= s->p.down_late_now)) return;
    // Goes down several levels at once if needed: level 8 at load 1.2 predicts 0.885 at 6 and
    // 0.761 at 5, so it picks 5 for a target of 0.8.
    int target = s->level - 1;
    while (target > s->floor && predict(s->w, t, s->level, target) > s->p.down_target) --target;
    target = std::max(target, s->floor);
    // Needs the old level, so it comes before begin_step.
    s->relapses += note_leaving(s->lv[s->level], now, s->p.relapse_window_s, s->p.relapse_block_max_s);
    begin_step(s, now, target, 1, t);
    s->last_down_time = now;
    s->downs++;
    decide(s, now, r < s->p.busy_late ? "busy for two windows" : "busy with late frames");
}

} // namespace

extern "C" {

// The values are positional, so their order must match the fields of DynresParams.
void dynres_default_params(DynresParams* out)
{
    if (!out) return;
    *out = DynresParams{0.5, 1.1, 4.0, 1.0, 0.9, 2, 0.92, 0.8, 2.0, 6, 0.3, 1.0, 30.0, 480.0, 300.0,
                        0.75, 3.0, 3.0, 5.0, 10.0, 10.0, 160.0, 60.0, 0.6, 0.3, 0.004};
}

void dynres_init(DynresState* s, const DynresParams* params, int floor, int ceiling, int start)
{
    if (!s) return;
    // Clears the parameters too, so params must not point into this state.
    memset(s, 0, sizeof(*s));
    if (params)
        s->p = *params;
    else
        dynres_default_params(&s->p);
    init_limits(s, floor, ceiling, start);
    s->prev_load = -1.0;
    s->last_not_bound = kNever;
    s->step_cost_s = s->p.step_cost_s;
}

int dynres_sample(DynresState* s, double now, const DynresSample* in)
{
    if (!s) return 0;
    if (s->forced || !in) return s->level;
    if (in->period <= 0.0 || in->skip || now < s->hold_until) {
        discard_window(s);
        return s->level;
    }
    if (in->interval > s->p.gap_factor * in->period) {
        dynres_hold(s, now, s->p.gap_hold_s);
        decide(s, now, "gap");
        return s->level;
    }

    // Waits for a frame whose idle time covers the measured cost of a step, so that the switch
    // itself does not make the frame late.
    if (s->up_armed && s->level < s->ceiling && in->period - in->busy >= s->step_cost_s) {
        const double before = s->last_load;
        begin_step(s, now, s->level + 1, 0, before);
        s->lv[s->level].last_up = now;
        s->ups++;
        s->headroom_s = 0.0;
        s->up_armed = 0;
        s->prev_load = -1.0;
        decide(s, now, "headroom");
    }

    s->sum_period += in->period;
    s->sum_busy += std::max(0.0, in->busy);
    s->sum_interval += in->interval;
    s->samples++;
    if (in->interval > in->period * s->p.late_factor) s->late++;
    // Windows are measured in guest periods, not real time, so late frames do not shorten them.
    if (s->sum_period + kSlack < s->p.window_s) return s->level;

    const double length = s->sum_period;
    s->last_load = s->sum_busy / s->sum_period;
    s->last_late = s->late;
    s->last_fps = s->sum_interval > 0.0 ? s->samples / s->sum_interval : 0.0;
    s->last_completed = 1;
    s->windows++;
    s->sum_period = s->sum_busy = s->sum_interval = 0.0;
    s->samples = s->late = 0;
    window_done(s, now, length);
    return s->level;
}

void dynres_hold(DynresState* s, double now, double seconds)
{
    if (!s) return;
    extend_hold(s, now, seconds);
    discard_window(s);
    drop_plans(s);
}

// Releasing keeps the present level and lets sampling move it from there.
int dynres_force(DynresState* s, int level)
{
    if (!s) return 0;
    pin_level(s, level);
    // forcing also drops an undo that is waiting
    if (level >= 1) s->undo_level = 0;
    drop_plans(s);
    discard_window(s);
    return s->level;
}

double dynres_up_blocked_s(const DynresState* s, int level, double now)
{
    return s ? up_blocked(s->lv, level, now) : 0.0;
}

double dynres_predict(const DynresState* s, double load, int from, int to)
{
    return s ? predict(s->w, load, from, to) : load;
}

// Smooths with weight 0.3: an estimate of 4 ms and a measured 14 ms give 7 ms.
void dynres_note_step_cost(DynresState* s, double seconds)
{
    if (s && seconds > 0.0) s->step_cost_s += (seconds - s->step_cost_s) * 0.3;
}

} // extern "C"
