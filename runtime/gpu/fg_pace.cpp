// Slot, step and phase arithmetic of the present clock and the three
// guards of the frame-generation planner.
#include "gpu/fg_pace.h"

#include <algorithm>
#include <cmath>

namespace {

// Refreshes per real frame rounded up with a 1.5 % tolerance; 64 when
// none of 1..63 is enough.
int slot_count(double flip_s, double refresh_hz)
{
    // At 2.5 refreshes per frame, 2 / 2.5 = 0.8 is too little and 3 / 2.5 = 1.2 gives 3 slots; at
    // 2.02, 2 / 2.02 = 0.99 already passes with 2.
    const double refreshes = flip_s * refresh_hz;
    for (int i = 1; i < 64; ++i)
        if (i / refreshes >= 0.985) return i;
    return 64;
}

}  // namespace

int fg_slots(double flip_s, double refresh_hz)
{
    if (!(flip_s > 0) || !(refresh_hz > 0)) return 0;
    return slot_count(flip_s, refresh_hz);
}

double fg_plan_hz(double flip_s, double refresh_hz)
{
    if (!(flip_s > 0) || !(refresh_hz > 0)) return refresh_hz;
    // The rate at which the slots fill the frame exactly: 3 slots in 1/24 s give 72 Hz.
    return slot_count(flip_s, refresh_hz) / flip_s;
}

int fg_plan(double flip_s, double plan_hz, double real_cost_s, double gen_cost_s, double budget_frac, int max_n)
{
    if (!(flip_s > 0) || !(plan_hz > 0) || max_n < 1) return 0;
    const double slots_d = std::floor(flip_s * plan_hz + 0.5);
    // Bounded while still a double, because converting an out-of-range value to int is undefined.
    const int slots = slots_d >= double(1 << 30) ? 1 << 30 : int(slots_d);
    if (slots <= 1) return 0;
    const double budget = flip_s * budget_frac;
    const double room = budget - std::max(real_cost_s, 0.0);
    if (!(room > 0)) return 0;
    // Without a cost estimate at most one frame is planned, and only if the real frame leaves a
    // third of the budget.
    if (!(gen_cost_s > 0)) return room >= budget / 3 ? 1 : 0;
    const double n_d = std::floor(room / gen_cost_s);
    const int limit = std::min(slots - 1, max_n);
    // One slot belongs to the real frame. With 20 ms of room, 6 ms per frame, 4 slots and max_n 8,
    // floor(3.33) = 3 meets the limit of 3.
    return n_d >= limit ? limit : std::max(int(n_d), 0);
}

double fg_step_s(double flip_s, double refresh_hz, int n)
{
    if (refresh_hz > 0) return 1 / refresh_hz;
    if (n < 1) return std::max(flip_s, 0.0);
    if (!(flip_s > 0)) return 0;
    return flip_s / (n + 1);
}

uint64_t fg_next_due(uint64_t prev_ns, uint64_t now_ns, uint64_t period_ns)
{
    // Counting on from prev_ns keeps small delays from adding up. With a period of 1000 and prev
    // 1000, now 1300 gives 2000, but now 1500 is half a period late and restarts at 2500.
    if (prev_ns != 0 && prev_ns <= now_ns && now_ns - prev_ns < period_ns / 2) return prev_ns + period_ns;
    return now_ns + period_ns;
}

double fg_clock_phase(uint64_t a, uint64_t b, uint64_t c)
{
    if (c == 0) return 0;
    // Both terms become doubles before the addition, so the sum cannot wrap.
    const double x = (double(a) + double(b)) / double(c);
    return x < 0.985 ? x : 0;
}

int fg_pace_note(FgPaceNote* state, double now, double period, double tolerance)
{
    if (!(period > 0)) return 0;
    if (!state->started) {
        state->started = 1;
        state->expected = now + period;
        return 0;
    }
    const double e = state->expected;
    if (now > e + tolerance) {
        state->expected = now + period;
        return 1;
    }
    // Normally the schedule advances from the expected time, so jitter does not accumulate; a call
    // more than one period early restarts it from now.
    state->expected = now < e - period ? now + period : e + period;
    return 0;
}

void fg_cost_init(FgCostEstimator* est, double interval_base, double interval_cap)
{
    *est = FgCostEstimator{};
    est->over_since = -1;
    est->interval = interval_base;
    est->interval_base = interval_base;
    est->interval_cap = interval_cap;
}

// Overlapping requests do not add up; the larger remaining count wins.
void fg_cost_cold(FgCostEstimator* est, int n) { est->cold_left = std::max(est->cold_left, n); }

void fg_cost_add(FgCostEstimator* est, double sample_s, double budget_s)
{
    if (!(sample_s > 0)) return;
    if (est->cold_left > 0) {
        est->cold_skipped++;
        est->cold_left--;
        return;
    }
    est->samples++;
    // The first counted sample of a probe replaces the old average outright. If it is still over
    // budget, the wait before the next probe doubles up to the cap.
    if (est->probing) {
        est->probing = 0;
        est->estimate = sample_s;
        if (budget_s > 0 && sample_s > budget_s) {
            est->interval = std::min(2 * est->interval, est->interval_cap);
        } else {
            est->interval = est->interval_base;
            est->over_since = -1;
        }
        return;
    }
    if (est->estimate <= 0) {
        est->estimate = sample_s;
    } else {
        // With an estimate of 2 ms and a sample of 20 ms, the clamp passes 8 ms and the new
        // estimate is 3.2 ms instead of 5.6 ms.
        const double s = est->clamp ? std::min(sample_s, 4 * est->estimate) : sample_s;
        est->estimate = 0.8 * est->estimate + 0.2 * s;
    }
    if (budget_s <= 0 || budget_s >= est->estimate) est->over_since = -1;
}

double fg_cost_estimate(FgCostEstimator* est, double now, double budget_s)
{
    if (!(est->estimate > 0)) return 0;
    if (est->probing) {
        if (now - est->probe_start < est->interval) return est->estimate;
        est->probing = 0;
        est->over_since = now;
    }
    if (budget_s > 0 && est->estimate > budget_s) {
        if (est->over_since == -1) {
            est->over_since = now;
        } else if (now - est->over_since >= est->interval) {
            est->probes++;
            est->probing = 1;
            est->over_since = est->probe_start = now;
            // Zero is returned once per probe, which fg_plan treats as an unknown cost; later
            // calls return the old estimate until a sample arrives or the interval runs out.
            return 0;
        }
        return est->estimate;
    }
    est->over_since = -1;
    return est->estimate;
}

void fg_breaker_init(FgBreaker* brk, double base_s, double max_s, double window_s)
{
    *brk = FgBreaker{-1e30, 0, -1e30, base_s, max_s, window_s, 0, nullptr};
}

void fg_breaker_trip(FgBreaker* brk, double now, const char* reason)
{
    brk->trips++;
    brk->reason = reason;
    // A trip during a block is counted and replaces the reason, but does not lengthen the block.
    if (now < brk->open_until) return;
    if (brk->backoff > 0 && now - brk->last_end <= brk->window)
        brk->backoff = std::min(2 * brk->backoff, brk->max);
    else
        brk->backoff = brk->base;
    // last_end lies at the end of the block, so the window is measured from there. With base 1,
    // max 8 and window 10, a trip at 0 blocks until 1 and one at 5 blocks for 2, until 7.
    brk->open_until = brk->last_end = now + brk->backoff;
}

int fg_breaker_open(const FgBreaker* brk, double now) { return now >= brk->open_until; }

void fg_ceiling_init(FgCeiling* ceil, int max, double interval_s)
{
    *ceil = FgCeiling{max, max, -1e30, interval_s};
}

void fg_ceiling_trip(FgCeiling* ceil, int n, double now)
{
    if (n < 1) return;
    // A trip at 3 frames lowers the level to 2; a trip at 1 still leaves 1, and no trip raises it.
    ceil->level = std::min(ceil->level, std::max(n, 2) - 1);
    ceil->last_step = now;
}

int fg_ceiling_get(FgCeiling* ceil, double now)
{
    while (ceil->level < ceil->max && now - ceil->last_step >= ceil->interval) {
        ceil->level++;
        // Stepping by whole intervals keeps the remainder: with interval 10, level 1 set at 100
        // becomes 3 at 125, and last_step is 120.
        ceil->last_step = ceil->last_step < -1e29 ? now : ceil->last_step + ceil->interval;
    }
    return ceil->level;
}
