// Interpolation pass planning: phases, the cost estimate and its
// re-measurement window, the budget, generation choice and pair freshness.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "gpu/render_pass_plan.h"
#include "support/switches.h"

namespace {

// A frame of length 1 starting at 0, presents every step from first.
RenderPassPlanInput frame(double first, double step, uint32_t max_phases = 16)
{
    // A cost of 0 with a budget of -1 takes the budget out of play: a negative budget lets all
    // three candidates through in BudgetLimitsThePasses, even at cost 1. With length 1, a present
    // time times 65536 is its phase.
    return RenderPassPlanInput{first, step, 0.0, 1.0, 0.0, -1.0, max_phases};
}

std::vector<uint16_t> plan(const RenderPassPlanInput& in, uint32_t* wanted = nullptr)
{
    // The planner is given no size for out, only in.max_phases, so 16 entries must stay at least
    // as large as the largest max_phases a test passes.
    uint16_t out[16] = {};
    const uint32_t n = render_pass_plan_phases(&in, out, wanted);
    return std::vector<uint16_t>(out, out + n);
}

TEST(PassPlan, FortyCandidatesSpreadEvenly)
{
    // a frame 41 presents long: 40 candidates inside it
    uint32_t wanted = 0;
    // Presents 1 to 40 lie inside the frame and the one at 41 is its end, so 40 are wanted
    // although at most 16 are returned.
    const std::vector<uint16_t> got = plan(RenderPassPlanInput{1, 1, 0, 41, 0, -1, 16}, &wanted);
    EXPECT_EQ(wanted, 40u);
    // These are zero-based candidate numbers, floor((2k + 1) * 40 / 32), the middle of each of 16
    // equal shares: k = 0 gives 1.25, so 1, and k = 15 gives 38.75, so 38.
    const int idx[16] = {1, 3, 6, 8, 11, 13, 16, 18, 21, 23, 26, 28, 31, 33, 36, 38};
    ASSERT_EQ(got.size(), 16u);
    // Candidate 1 is the present at time 2: 65536 * 2 / 41 is 3196.88, which rounds to phase 3197.
    for (int k = 0; k < 16; k++) EXPECT_EQ(got[k], uint16_t(floor(65536.0 * (idx[k] + 1) / 41 + 0.5))) << k;
}

TEST(PassPlan, PhasesAroundTheFrameStart)
{
    // a present at the start moves on one step: 0.5 is the only phase
    EXPECT_EQ(plan(frame(0.0, 0.5)), std::vector<uint16_t>{32768});
    // a present earlier than the start is moved to the first after it
    EXPECT_EQ(plan(frame(-1.75, 0.5)), (std::vector<uint16_t>{16384, 49152}));
    // below 1/64 of the frame is skipped
    EXPECT_EQ(plan(frame(0.01, 0.5)), std::vector<uint16_t>{33423});
    // The first present is already past the frame's end at 1, so no candidate is left.
    EXPECT_TRUE(plan(frame(1.2, 0.5)).empty());
    // on a clock far from zero the present at the frame's end falls a
    // rounding error inside it: it is still the next frame's, not a phase
    const double start = 70819.48e9, length = 1e9 / 60.0;
    // Near 7.08e13 doubles are 1/64 apart, so the 0.05 added to the length puts the present at
    // start + length only a few steps inside the end. An exact comparison would accept it as a
    // second phase close to 65536.
    const RenderPassPlanInput far = {start + length / 2, length / 2, start, length + 0.05, 0.0, -1.0, 16};
    EXPECT_EQ(plan(far), std::vector<uint16_t>{32768});
    // A step of 0 would never reach the end of the frame and a NaN start compares false with
    // everything; both must give an empty plan.
    RenderPassPlanInput bad = frame(0.25, 0.0);
    EXPECT_TRUE(plan(bad).empty());
    bad = frame(NAN, 0.25);
    EXPECT_TRUE(plan(bad).empty());
}

TEST(PassPlan, BudgetLimitsThePasses)
{
    struct Case {
        double cost, budget;
        size_t passes;
    };
    // Budget divided by cost, rounded down, limits the passes: 2.5 / 1 allows 2 and 0.5 / 1 none,
    // while 100 / 2 would allow 50 but only three candidates exist. A cost of 0 means no estimate
    // yet, so a positive budget allows a single pass and a zero budget none.
    const Case cases[] = {
        {1.0, 2.5, 2}, {0.0, 0.0, 0}, {0.0, 0.3, 1}, {1.0, -1.0, 3}, {1.0, 0.5, 0}, {2.0, 100.0, 3},
    };
    for (const Case& c : cases) {
        RenderPassPlanInput in = frame(0.25, 0.25); // three candidates
        in.cost = c.cost;
        in.budget = c.budget;
        EXPECT_EQ(plan(in).size(), c.passes) << c.cost << " " << c.budget;
    }
    // Two picks from three candidates use the same middle-of-share rule: 0.75 and 2.25 round down
    // to candidates 0 and 2, the presents at 0.25 and 0.75.
    RenderPassPlanInput in = frame(0.25, 0.25, 2);
    EXPECT_EQ(plan(in), (std::vector<uint16_t>{16384, 49152})) << "spread over the three candidates";
}

TEST(PassCost, MedianThenAverageThenWindow)
{
    RenderPassCost c{};
    render_pass_cost_add(&c, 5, 0);
    render_pass_cost_add(&c, 1, 0);
    EXPECT_EQ(render_pass_cost_estimate(&c), 0.0) << "not valid before three samples";
    render_pass_cost_add(&c, 3, 0);
    EXPECT_EQ(render_pass_cost_estimate(&c), 3.0);
    // Once three samples are in, a new one moves the estimate a quarter of the way: 3 + (7 - 3) /
    // 4 = 4.
    render_pass_cost_add(&c, 7, 0);
    EXPECT_EQ(render_pass_cost_estimate(&c), 4.0);
    // Negative and NaN samples must be dropped, since a single NaN in a running average would stay
    // there for good.
    render_pass_cost_add(&c, -1, 0);
    render_pass_cost_add(&c, NAN, 0);
    EXPECT_EQ(render_pass_cost_estimate(&c), 4.0);

    // default window 30: the 30th plan starts a re-measurement
    for (int i = 0; i < 29; i++) ASSERT_EQ(render_pass_cost_note_plan(&c), 0) << i;
    // Starting the re-measurement keeps the old estimate in reference, for the next three samples
    // to be judged against.
    ASSERT_EQ(render_pass_cost_note_plan(&c), 1);
    EXPECT_EQ(c.reference, 4.0);
    // A result at 0.8 of the old estimate counts as steady, so the window doubles from 30 to 60
    // plans and measuring becomes rarer.
    for (double s : {3.2, 3.2, 3.2}) render_pass_cost_add(&c, s, 0); // 0.8 x the old estimate
    EXPECT_EQ(c.window, 60u);
    for (int i = 0; i < 59; i++) ASSERT_EQ(render_pass_cost_note_plan(&c), 0) << i;
    ASSERT_EQ(render_pass_cost_note_plan(&c), 1);
    // 2.24 is 0.7 of the 3.2 left by the first re-measurement. That is a real change, so the
    // window field returns to 0, which stands for the default of 30.
    for (double s : {2.24, 2.24, 2.24}) render_pass_cost_add(&c, s, 0); // 0.7 x
    EXPECT_EQ(c.window, 0u) << "back to the default";
    EXPECT_EQ(c.reference, 0.0);
}

TEST(PassCost, WarmupSkipsAtMostEight)
{
    RenderPassCost c{};
    // The last argument marks a warm-up sample. Skipping is bounded so that a warm-up that never
    // ends cannot keep the estimate from forming; taking the ninth also clears the skip count.
    for (int i = 0; i < 8; i++) render_pass_cost_add(&c, 100, 1);
    EXPECT_EQ(c.sample_count, 0u);
    render_pass_cost_add(&c, 100, 1);
    EXPECT_EQ(c.sample_count, 1u) << "the ninth is taken";
    EXPECT_EQ(c.warmup_skips, 0u);
}

TEST(PassCost, WindowDoublesToItsCap)
{
    RenderPassCost c{};
    c.sample_count = 3;
    c.estimate = 1;
    uint32_t seen = 0;
    for (uint32_t expect : {60u, 120u, 240u, 480u, 960u, 960u}) {
        // Setting reference and clearing sample_count by hand enters a re-measurement without
        // counting plans. Three samples equal to the reference are steady, so the window doubles
        // from 30 up to 960 and stays there.
        c.reference = 1;
        c.sample_count = 0;
        for (int i = 0; i < 3; i++) render_pass_cost_add(&c, 1, 0);
        EXPECT_EQ(c.window, expect) << seen++;
    }
}

TEST(PassSelect, StampsAndSnapping)
{
    // Stamps are in 1/65536 of a frame, so these two generations are one frame apart and the
    // position 0.5 falls halfway between them.
    const uint32_t stamps[2] = {0, 65536};
    uint32_t lo = 9, hi = 9;
    float f = -1;
    ASSERT_EQ(render_pass_select(stamps, 2, 0.5, &lo, &hi, &f), 1);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1u);
    EXPECT_FLOAT_EQ(f, 0.5f);
    // A position this close to a generation snaps to it: lo and hi are the same and the fraction
    // is 0, so there is nothing to blend.
    ASSERT_EQ(render_pass_select(stamps, 2, 0.999, &lo, &hi, &f), 1);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(f, 0.0f);
    ASSERT_EQ(render_pass_select(stamps, 2, 3.0, &lo, &hi, &f), 1);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(render_pass_select(stamps, 0, 0.5, &lo, &hi, &f), 0);
    // Position 3.0 was held at the newest generation above; this function refuses 4.5 and NaN
    // instead of holding them.
    EXPECT_EQ(render_pass_gen_select(stamps, 2, 4.5, &lo, &hi, &f), 0);
    EXPECT_EQ(render_pass_gen_select(stamps, 2, NAN, &lo, &hi, &f), 0);
    // With mode 1 the position that blended above yields one generation, the earlier one.
    ASSERT_EQ(render_pass_gen_select_mode(stamps, 2, 0.5, 1, &lo, &hi, &f), 1);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(f, 0.0f);
}

TEST(PassGenerations, OldestAndWriteSlot)
{
    // The masks select slots by bit: 0x9 leaves slots 0 and 3, stamps 300 and 200, so slot 3 is
    // the oldest.
    const uint32_t stamps[4] = {300, 100, 100, 200};
    EXPECT_EQ(render_pass_generation_oldest(0xF, stamps, 4), 1) << "first on ties";
    EXPECT_EQ(render_pass_generation_oldest(0x9, stamps, 4), 3);
    EXPECT_EQ(render_pass_generation_oldest(0, stamps, 4), -1);
    EXPECT_EQ(render_pass_generation_write(0, 0x2, stamps, 4), 2) << "first free slot that is not current";
    // Slots 1 and 2 share the oldest stamp, but slot 1 is current and must not be overwritten, so
    // the tie goes to slot 2.
    EXPECT_EQ(render_pass_generation_write(1, 0xF, stamps, 4), 2) << "oldest other than the current";
    EXPECT_EQ(render_pass_generation_write(0, 0x1, stamps, 1), -1);
    EXPECT_EQ(render_pass_generation_write(0, 0, stamps, 0), -1);
    EXPECT_EQ(render_pass_gen_flip_matches(0, 1, 2, 3, 320, 240, 1, 2, 3, 320, 240), 1);
    // The second value differs by 240. A first argument of 0 demands equality; 1 accepts this
    // difference, yet still refuses a changed width below.
    EXPECT_EQ(render_pass_gen_flip_matches(0, 1, 2, 3, 320, 240, 1, 242, 3, 320, 240), 0);
    EXPECT_EQ(render_pass_gen_flip_matches(1, 1, 2, 3, 320, 240, 1, 242, 3, 320, 240), 1);
    EXPECT_EQ(render_pass_gen_flip_matches(1, 1, 2, 3, 320, 240, 1, 2, 3, 256, 240), 0);
}

TEST(PassBudget, ShareAndFreshness)
{
    // The results fit (first + second) * share, capped by the third argument: (4 + 2) * 0.5 = 3. A
    // negative first argument counts as 0 and a share above 1 as 1, which gives 2 in the next row.
    EXPECT_EQ(render_pass_budget(4, 2, 10, 0.5), 3.0);
    EXPECT_EQ(render_pass_budget(-4, 2, 10, 2.0), 2.0);
    EXPECT_EQ(render_pass_budget(40, 2, 10, 1.0), 10.0);
    EXPECT_EQ(render_pass_budget(4, 2, 0, 1.0), 0.0);
    // An average of 0 means no value yet, so the sample is taken whole; later ones move it by a
    // quarter, 4 to 5 for a sample of 8.
    EXPECT_EQ(render_pass_ema(0, 8), 8.0);
    EXPECT_EQ(render_pass_ema(4, 8), 5.0);
    EXPECT_EQ(render_pass_ema(4, -1), 4.0);
    // A pair stays fresh for 24 times the last argument, here up to 340 inclusive. A current time
    // before the pair's own is not fresh.
    EXPECT_EQ(render_pass_stereo_pair_fresh(100, 100 + 24 * 10, 10), 1);
    EXPECT_EQ(render_pass_stereo_pair_fresh(100, 101 + 24 * 10, 10), 0);
    EXPECT_EQ(render_pass_stereo_pair_fresh(100, 99, 10), 0);

    const struct {
        const char* text;
        double share;
    } cases[] = {{nullptr, 0.8}, {"3", 0.8}, {"101", 0.8}, {"100", 1.0}, {"5", 0.05}, {"abc", 0.8}};
    // The text is a percentage. Values out of range fall back to 0.8 instead of being clamped: "3"
    // does not become the 0.05 that "5" gives.
    for (const auto& c : cases) {
        psxtest::set_switch("PSX_RENDER_PASS_BUDGET", c.text);
        EXPECT_DOUBLE_EQ(render_pass_budget_share(), c.share) << (c.text ? c.text : "unset");
    }
    psxtest::set_switch("PSX_RENDER_PASS_BUDGET", nullptr);
}

} // namespace
