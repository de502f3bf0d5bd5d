// Pacing arithmetic and guards: slot rounding with its tolerance, the plan
// at matched and mismatched rates, step and due-time arithmetic, the clock
// phase wrap, the cost estimator's average, cold samples and re-probes,
// the breaker's growing blocks, and the ceiling's fall and climb.
#include <gtest/gtest.h>

#include "gpu/fg_pace.h"

namespace {

TEST(FgPace, SlotsRoundRefreshesPerFrameUpWithTolerance)
{
    const struct {
        double refreshes;  // display refreshes per real frame at 60 Hz
        int slots;
    } cases[] = {{2.002, 2}, {2.4, 3}, {1.001, 1}, {0.5, 1}, {63.5, 63}, {63.99, 64}, {100, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refreshes);
        const double flip = c.refreshes / 60;
        EXPECT_EQ(fg_slots(flip, 60), c.slots);
        EXPECT_NEAR(fg_plan_hz(flip, 60), c.slots / flip, 1e-9);
    }
    EXPECT_EQ(fg_slots(0, 60), 0);
    EXPECT_EQ(fg_slots(0.05, -1), 0);
    EXPECT_EQ(fg_plan_hz(0, 75), 75);
}

TEST(FgPace, PlanFitsFramesIntoTheBudget)
{
    const double f30 = 1 / 30.0, b = f30 * 0.85;
    const double hz30 = fg_plan_hz(f30, 60), hz2997 = fg_plan_hz(1 / 29.97, 120);
    const struct {
        const char* name;
        double flip, plan_hz, real, gen;
        int max_n, n;
    } cases[] = {
        {"59.94 Hz game on a 60 Hz display", 1 / 59.94, fg_plan_hz(1 / 59.94, 60), 0.001, 0.001, 15, 0},
        {"30 on 60: one slot between", f30, hz30, 0.005, 0.002, 15, 1},
        {"29.97 on 120: three slots, room for two", 1 / 29.97, hz2997, 0.012, 0.006, 15, 2},
        {"29.97 on 120: ceiling of one", 1 / 29.97, hz2997, 0.001, 0.001, 1, 1},
        {"no estimate, a third of the budget left", f30, hz30, b * 2 / 3 - 1e-6, 0, 15, 1},
        {"no estimate, less than a third left", f30, hz30, b * 2 / 3 + 1e-4, 0, 15, 0},
        {"real frame over budget", f30, hz30, b + 0.001, 0.001, 15, 0},
        {"generation too dear", f30, hz30, 0.02, 0.01, 15, 0},
        {"no ceiling", f30, hz30, 0.001, 0.001, 0, 0},
        {"no flip time", 0, hz30, 0.001, 0.001, 15, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fg_plan(c.flip, c.plan_hz, c.real, c.gen, 0.85, c.max_n), c.n);
    }
}

TEST(FgPace, StepsDueTimesAndPhase)
{
    EXPECT_DOUBLE_EQ(fg_step_s(0.1, 50, 3), 0.02);
    EXPECT_DOUBLE_EQ(fg_step_s(0.1, 0, 0), 0.1);
    EXPECT_DOUBLE_EQ(fg_step_s(-1, 0, 0), 0);
    EXPECT_DOUBLE_EQ(fg_step_s(-1, 0, 2), 0);
    EXPECT_DOUBLE_EQ(fg_step_s(0.09, 0, 2), 0.03);
    // A due time missed by under half a period keeps its phase.
    EXPECT_EQ(fg_next_due(1000, 1040, 100), 1100u);
    EXPECT_EQ(fg_next_due(1000, 1050, 100), 1150u);
    EXPECT_EQ(fg_next_due(1000, 990, 100), 1090u);
    EXPECT_EQ(fg_next_due(0, 40, 100), 140u);
    EXPECT_DOUBLE_EQ(fg_clock_phase(99, 0, 100), 0);
    EXPECT_DOUBLE_EQ(fg_clock_phase(40, 10, 100), 0.5);
    EXPECT_DOUBLE_EQ(fg_clock_phase(98, 0, 100), 0.98);
    EXPECT_DOUBLE_EQ(fg_clock_phase(5, 5, 0), 0);
}

TEST(FgPace, PaceNoteFlagsLateArrivalsAndResynchronises)
{
    FgPaceNote s{};
    EXPECT_EQ(fg_pace_note(&s, 0, 0.0, 0.002), 0);  // no period: nothing starts
    EXPECT_EQ(s.started, 0);
    EXPECT_EQ(fg_pace_note(&s, 1.0, 0.1, 0.002), 0);
    EXPECT_DOUBLE_EQ(s.expected, 1.1);
    EXPECT_EQ(fg_pace_note(&s, 1.101, 0.1, 0.002), 0);  // within tolerance: phase kept
    EXPECT_DOUBLE_EQ(s.expected, 1.2);
    EXPECT_EQ(fg_pace_note(&s, 1.25, 0.1, 0.002), 1);  // late: restart from now
    EXPECT_DOUBLE_EQ(s.expected, 1.35);
    EXPECT_EQ(fg_pace_note(&s, 1.2, 0.1, 0.002), 0);  // far early: resynchronise
    EXPECT_DOUBLE_EQ(s.expected, 1.3);
}

TEST(FgCost, AveragesSkipsColdSamplesAndClampsSpikes)
{
    FgCostEstimator e;
    fg_cost_init(&e, 2, 16);
    EXPECT_EQ(fg_cost_estimate(&e, 0, 0.01), 0);
    fg_cost_add(&e, 0, 0.01);  // not a sample
    fg_cost_add(&e, 0.004, 0.01);
    EXPECT_DOUBLE_EQ(e.estimate, 0.004);
    fg_cost_add(&e, 0.009, 0.01);
    EXPECT_DOUBLE_EQ(e.estimate, 0.8 * 0.004 + 0.2 * 0.009);
    fg_cost_cold(&e, 3);
    fg_cost_cold(&e, 2);  // never shortens the cold run
    const double before = e.estimate;
    for (int i = 0; i < 3; ++i) fg_cost_add(&e, 1.0, 0.01);
    EXPECT_EQ(e.cold_skipped, 3);
    EXPECT_DOUBLE_EQ(e.estimate, before);
    EXPECT_EQ(e.samples, 2);
    e.clamp = 1;
    fg_cost_add(&e, 1.0, 0.01);
    EXPECT_DOUBLE_EQ(e.estimate, 0.8 * before + 0.2 * 4 * before);
}

TEST(FgCost, OverBudgetReprobesAtGrowingIntervals)
{
    FgCostEstimator e;
    fg_cost_init(&e, 2, 16);
    fg_cost_add(&e, 0.02, 0.01);
    EXPECT_DOUBLE_EQ(fg_cost_estimate(&e, 10, 0.01), 0.02);  // over since 10
    EXPECT_DOUBLE_EQ(fg_cost_estimate(&e, 11.9, 0.01), 0.02);
    EXPECT_EQ(fg_cost_estimate(&e, 12, 0.01), 0);  // re-probe: plan one frame
    EXPECT_EQ(e.probes, 1);
    EXPECT_EQ(e.probing, 1);
    fg_cost_add(&e, 0.03, 0.01);  // still too dear: the next wait doubles
    EXPECT_DOUBLE_EQ(e.estimate, 0.03);
    EXPECT_DOUBLE_EQ(e.interval, 4);
    EXPECT_DOUBLE_EQ(fg_cost_estimate(&e, 15.9, 0.01), 0.03);
    EXPECT_EQ(fg_cost_estimate(&e, 16, 0.01), 0);
    EXPECT_EQ(e.probes, 2);
    fg_cost_add(&e, 0.005, 0.01);  // cheap again: back to the base interval
    EXPECT_DOUBLE_EQ(e.interval, 2);
    EXPECT_DOUBLE_EQ(e.over_since, -1);
    EXPECT_DOUBLE_EQ(fg_cost_estimate(&e, 17, 0.01), 0.005);
    // The interval never grows past its cap.
    for (int i = 0; i < 6; ++i) {
        e.probing = 1;
        fg_cost_add(&e, 0.05, 0.01);
    }
    EXPECT_DOUBLE_EQ(e.interval, 16);
}

TEST(FgBreaker, BlocksGrowWhileTroubleReturnsSoon)
{
    FgBreaker b;
    fg_breaker_init(&b, 0.5, 8, 2);
    EXPECT_EQ(fg_breaker_open(&b, -1e20), 1);
    const struct {
        double now;
        double open_until;
    } trips[] = {{0, 0.5}, {1, 2}, {2, 4}, {3, 4} /* blocked: only counts */, {7, 7.5}};
    for (const auto& t : trips) {
        SCOPED_TRACE(t.now);
        fg_breaker_trip(&b, t.now, "late");
        EXPECT_DOUBLE_EQ(b.open_until, t.open_until);
    }
    EXPECT_EQ(b.trips, 5u);
    EXPECT_STREQ(b.reason, "late");
    EXPECT_EQ(fg_breaker_open(&b, 7.4), 0);
    EXPECT_EQ(fg_breaker_open(&b, 7.5), 1);
    for (double now = 8; now < 20; now += 0.5) fg_breaker_trip(&b, b.open_until, "late");
    EXPECT_DOUBLE_EQ(b.backoff, 8);
}

TEST(FgCeiling, FallsOnTroubleAndClimbsBackOnePerInterval)
{
    FgCeiling c;
    fg_ceiling_init(&c, 15, 2);
    EXPECT_EQ(fg_ceiling_get(&c, 0), 15);
    fg_ceiling_trip(&c, 6, 10);
    EXPECT_EQ(fg_ceiling_get(&c, 11.9), 5);
    EXPECT_EQ(fg_ceiling_get(&c, 12), 6);
    EXPECT_EQ(fg_ceiling_get(&c, 14), 7);
    fg_ceiling_trip(&c, 0, 14);  // no frames: ignored
    EXPECT_EQ(fg_ceiling_get(&c, 14), 7);
    fg_ceiling_trip(&c, 2, 14);
    EXPECT_EQ(fg_ceiling_get(&c, 14), 1);
    fg_ceiling_trip(&c, 9, 15);  // a trip never raises the level
    EXPECT_EQ(fg_ceiling_get(&c, 15), 1);
    EXPECT_EQ(fg_ceiling_get(&c, 1000), 15);
}

}  // namespace
