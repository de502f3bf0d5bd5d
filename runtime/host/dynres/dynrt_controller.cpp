// The render-thread dynamic-resolution controller: decides the level from
// the render thread's cost per frame against the frame period and from the
// back-pressure the emulation thread sees on the render queue.
#include <string.h>

#include "host/dynres/dynres_common.h"

using namespace dynres_detail;

namespace {

// Records the latest decision for the status and does not change the level. Only the pointer is
// kept, so pass string literals.
void decide(DynrtState* s, double now, const char* reason)
{
    s->reason = reason;
    s->reason_time = now;
}

void clear_sums(DynrtState* s)
{
    s->sum_period = s->sum_interval = s->sum_cost = s->sum_bp = s->sum_fg_cost = 0.0;
    s->samples = s->frames = 0;
}

// Counts a held window only if samples were lost, so a long run of skipped samples adds one at
// most.
void discard_window(DynrtState* s)
{
    if (s->samples > 0) s->held_windows++;
    clear_sums(s);
}

// A pending evaluation and the collected headroom both span several windows, so an interruption
// makes them meaningless.
void drop_plans(DynrtState* s)
{
    s->step.pending = 0;
    s->headroom_s = 0.0;
}

void disarm(DynrtState* s)
{
    s->descent_armed = 0;
    s->descent_used = 0;
    s->descent_expiry = 0.0;
}

// `from` and `predicted` need the old level, so `level` is assigned only after the step record is
// filled.
void begin_step(DynrtState* s, double now, int to, int down, double before, double bp)
{
    DynresStep& st = s->step;
    st.pending = 1;
    st.from = s->level;
    st.to = to;
    st.windows_since = 0;
    st.was_down = down;
    st.load_before = before;
    st.predicted = predict(s->w, before, s->level, to);
    st.bp_before = bp;
    s->level = to;
    s->last_step_time = now;
}

// Ends the evaluation of a step; 1 when it undid the step.
int finish_step(DynrtState* s, double now, double P, double M)
{
    // Compares the drop in load with the predicted one. With a strike ratio of 0.5, a step
    // predicted to go from 1.2 to 0.8 must remove at least 0.2 to pass.
    const DynresStep st = s->step;
    s->step.pending = 0;
    const double predicted_drop = st.load_before - st.predicted;
    const double achieved_drop = st.load_before - P;
    // A step that emptied a full queue counts as a success even if the cost per frame hardly fell.
    const bool queue_cleared = st.bp_before >= s->p.queue_full_share && M < s->p.queue_free_share;
    if (!(st.was_down && predicted_drop > 0.0 && achieved_drop < s->p.strike_ratio * predicted_drop) ||
        queue_cleared) {
        s->strike = 0;
        learn(s->w, s->p.learn_rate, st, P);
        return 0;
    }
    // The fast descent relies on the same kind of prediction, so a miss ends it.
    s->descent_armed = 0;
    if (!s->strike) {
        s->strike = 1;
        s->strike_level = st.from;
        s->strike_time = now;
        decide(s, now, "down step removed less than predicted (one strike)");
        return 0;
    }
    // Blocks double while failures follow each other closely: a base of 20 s and a maximum of 320
    // s would give 20, 40, 80, 160, 320. A long enough quiet time starts again from the base.
    if (now - s->last_strike_out > s->p.down_block_reset_s) s->down_block_s = s->p.down_block_s;
    s->down_blocked_until = now + s->down_block_s;
    s->down_block_s = std::min(s->down_block_s * 2.0, s->p.down_block_max_s);
    s->last_strike_out = now;
    // Goes back to before the first of the two failed steps: after 6 to 5 and 5 to 4, the strike
    // level 6 wins over 5.
    const int target = clampi(std::max(st.from, s->strike_level), s->floor, s->ceiling);
    s->strike = 0;
    if (target != s->level) {
        s->level = target;
        s->undos++;
        s->last_step_time = now;
    }
    s->headroom_s = 0.0;
    s->over_count = 0;
    decide(s, now, "two down steps did not lower the cost: undone, down steps blocked");
    return 1;
}

void step_down(DynrtState* s, double now, int target, double P, double M)
{
    // Must run before begin_step, which overwrites the level being left.
    s->relapses += note_leaving(s->lv[s->level], now, s->p.relapse_window_s, s->p.relapse_block_max_s);
    begin_step(s, now, target, 1, P, M);
    s->downs++;
    s->over_count = 0;
    s->last_down_time = now;
    s->headroom_s = 0.0;
}

// The target of a down step: one level, or a fast descent when asked.
int down_target(DynrtState* s, double now, double P, bool fast)
{
    const int one = s->level - 1;
    if (!fast) return one;
    const int target = dynrt_descent_target(s, P, s->level);
    // Marked as used even if the prediction asks for just one level, so the next calm or
    // guest-bound window disarms it.
    s->descent_used = 1;
    if (target < one) {
        s->fast_descents++;
        decide(s, now, "fast descent (predicted from area)");
        return target;
    }
    return one;
}

void maybe_step_up(DynrtState* s, double now, double P, double M, double length)
{
    if (s->level >= s->ceiling) {
        s->headroom_s = 0.0;
        return;
    }
    // Headroom has to be unbroken: a single window with a busy queue or too high a predicted load
    // starts the count again.
    if (M < s->p.queue_free_share && predict(s->w, P, s->level, s->level + 1) <= s->p.up_load)
        s->headroom_s += length;
    else
        s->headroom_s = 0.0;
    // The slack absorbs rounding, since ten additions of 0.1 end just below 1.0.
    if (s->headroom_s + kSlack < s->p.up_headroom_s) return;
    if (now - s->last_step_time + kSlack < s->p.up_interval_s) return;
    if (up_blocked(s->lv, s->level + 1, now) > 0.0) return;
    disarm(s);
    begin_step(s, now, s->level + 1, 0, P, M);
    // begin_step has already raised `level`, so this stamps the level just entered.
    s->lv[s->level].last_up = now;
    s->ups++;
    s->headroom_s = 0.0;
    decide(s, now, "headroom");
}

// Turns the sums into a load and takes at most one new step. An earlier step is judged first,
// because undoing it ends the window's work.
void window_done(DynrtState* s, double now)
{
    const int m = s->samples;
    const int K = s->frames;
    const double length = s->sum_period;
    // Too few rendered frames give no reliable cost, so the window also cancels a pending
    // evaluation. `m` is at least 1, as dynrt_sample adds its sample before calling.
    if (K < 1 || K < s->p.min_frame_ratio * m) {
        s->thin_windows++;
        s->headroom_s = 0.0;
        s->over_count = 0;
        s->step.pending = 0;
        clear_sums(s);
        return;
    }
    const double N = s->sum_period / m;
    const double mean_interval = s->sum_interval / m;
    const double per_frame = s->sum_cost / K;
    // Cost per rendered frame against one period, not against the time between rendered frames.
    // With 60 samples of 1/60 s, 30 frames and 0.36 s of cost, it is 0.012 / 0.0167 = 0.72.
    const double P = per_frame / N;
    const double M = s->sum_interval > 0.0 ? s->sum_bp / s->sum_interval : 0.0;
    s->last_load = P;
    s->last_bp_share = M;
    s->last_fps = s->sum_interval > 0.0 ? m / s->sum_interval : 0.0;
    s->last_load_no_fg = (s->sum_cost - s->sum_fg_cost) / K / N;
    s->last_completed = 1;
    // Cleared here so that each return below leaves an empty window behind.
    clear_sums(s);

    if (s->descent_armed) {
        // Zero means the arming time has not started; it runs from the first window with enough
        // frames, not from the arming itself.
        if (s->descent_expiry == 0.0)
            s->descent_expiry = now + s->p.descent_arm_s;
        else if (now > s->descent_expiry)
            disarm(s);
    }
    // The queue is free and intervals are long although rendering would fit into them, so a lower
    // level would not speed anything up.
    const bool guest_bound = M < s->p.queue_free_share && mean_interval > s->p.guest_interval_factor * N &&
                             per_frame < mean_interval * s->p.guest_cost_factor;
    s->last_guest_bound = guest_bound;
    if (guest_bound) s->guest_bound_windows++;

    if (s->strike && now - s->strike_time > s->p.strike_expiry_s) s->strike = 0;
    forget_penalties(s->lv, now, s->p.relapse_reset_s, s->p.relapse_block_s);
    if (s->step.pending) {
        // The first window after a step is not judged and takes no decision; the second one is.
        if (++s->step.windows_since < 2) return;
        if (finish_step(s, now, P, M)) return;
    }

    const bool over = P >= 1.0 - s->p.budget_margin;
    const bool full = M >= s->p.queue_full_share;
    if (guest_bound) {
        s->last_over = 0;
        s->over_count = 0;
        if (s->descent_used) disarm(s);
        decide(s, now, "guest-bound (no step)");
        maybe_step_up(s, now, P, M, length);
        return;
    }
    if (over || full) {
        s->last_over = over;
        s->over_count++;
        if (s->level <= s->floor) {
            decide(s, now, "over budget at the floor");
            return;
        }
        if (now < s->down_blocked_until) return;
        const bool over_interval = P >= s->p.over_interval_load;
        if (full) {
            decide(s, now, "queue full (render thread behind)");
            step_down(s, now, down_target(s, now, P, s->descent_armed && over_interval), P, M);
            return;
        }
        decide(s, now, over_interval ? "render cost over the interval" : "render cost over budget");
        // The reason is recorded even while waiting for enough windows over budget. An armed
        // descent or a full queue does not wait.
        if (!s->descent_armed && s->over_count < s->p.over_windows) return;
        step_down(s, now, down_target(s, now, P, s->descent_armed && over_interval), P, M);
        return;
    }
    s->last_over = 0;
    s->over_count = 0;
    if (s->descent_used) disarm(s);
    maybe_step_up(s, now, P, M, length);
}

} // namespace

extern "C" {

// The values are assigned by position, so they must follow the field order of DynrtParams.
void dynrt_default_params(DynrtParams* out)
{
    if (!out) return;
    *out = DynrtParams{0.25, 0.15, 2, 1.0, 0.05, 0.01, 1.03, 0.9, 0.7, 3.0, 2.0, 0.3, 20.0, 320.0,
                       300.0, 2.0, 10.0, 10.0, 160.0, 60.0, 0.8, 0.3, 4.0, 1.0, 0.5, 6.0, 0.78};
}

void dynrt_init(DynrtState* s, const DynrtParams* params, int floor, int ceiling, int start)
{
    if (!s) return;
    memset(s, 0, sizeof(*s));
    if (params)
        s->p = *params;
    else
        dynrt_default_params(&s->p);
    init_limits(s, floor, ceiling, start);
    s->last_strike_out = kNever;
    s->strike_time = kNever;
    if (s->p.descent_arm_s > 0.0) s->descent_armed = 1;
}

int dynrt_sample(DynrtState* s, double now, const DynrtSample* in)
{
    if (!s) return 0;
    if (s->forced || !in) return s->level;
    if (in->period <= 0.0 || in->skip || now < s->hold_until) {
        discard_window(s);
        return s->level;
    }
    // Waiting for the render queue is not a stall: an 80 ms interval with 60 ms of back-pressure
    // leaves a gap of 20 ms.
    const double gap = in->backpressure > 0.0 ? in->interval - in->backpressure : in->interval;
    if (gap > s->p.gap_factor * in->period) {
        dynrt_hold(s, now, s->p.gap_hold_s);
        decide(s, now, "gap");
        return s->level;
    }

    s->sum_period += in->period;
    s->sum_interval += in->interval;
    s->samples++;
    // A sample without a finished frame still adds its time, which is how thin windows are
    // noticed.
    if (in->frames > 0 && in->cost >= 0.0) {
        s->frames += in->frames;
        s->sum_cost += in->cost;
        s->sum_fg_cost += std::min(in->cost, std::max(0.0, in->fg_cost));
    }
    if (in->backpressure > 0.0) s->sum_bp += in->backpressure;
    if (s->sum_period + kSlack < s->p.window_s) return s->level;
    s->windows++;
    window_done(s, now);
    return s->level;
}

void dynrt_hold(DynrtState* s, double now, double seconds)
{
    if (!s) return;
    extend_hold(s, now, seconds);
    discard_window(s);
    drop_plans(s);
}

int dynrt_force(DynrtState* s, int level)
{
    if (!s) return 0;
    pin_level(s, level);
    drop_plans(s);
    discard_window(s);
    return s->level;
}

double dynrt_up_blocked_s(const DynrtState* s, int level, double now)
{
    return s ? up_blocked(s->lv, level, now) : 0.0;
}

double dynrt_predict(const DynrtState* s, double load, int from, int to)
{
    return s ? predict(s->w, load, from, to) : load;
}

void dynrt_arm_descent(DynrtState* s)
{
    if (!s || s->p.descent_arm_s <= 0.0) return;
    s->descent_armed = 1;
    s->descent_used = 0;
    s->descent_expiry = 0.0;
}

int dynrt_descent_target(const DynrtState* s, double load, int level)
{
    if (!s) return level;
    // Load is scaled by area, the square of the level. For load 1.6 at level 8 and a target of
    // 0.8, level 7 gives 1.225, 6 gives 0.9 and 5 gives 0.625, so 5 is chosen. The floor is
    // returned without testing whether it suffices.
    for (int i = level - 1; i > s->floor; --i) {
        if (s->p.descent_target >= double(i) * i * load / (double(level) * level)) return i;
    }
    return std::min(s->floor, level);
}

} // extern "C"
