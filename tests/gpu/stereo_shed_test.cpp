// The stereo shed policy: shedding, probe pairs, hysteresis and its
// environment.
#include <gtest/gtest.h>
#include <math.h>

#include "gpu/stereo_shed.h"
#include "support/switches.h"

namespace {

// Drives the policy that decides, call by call, whether to skip a stereo pair because pairs cost
// more than a budget in milliseconds. A test notes the cost of a pair, then asks should_shed with
// made-up times, so no real clock is involved. Asking is not a plain query: it counts sheds,
// starts probes and can end shedding, so the order of calls matters. The last test checks how the
// switches set the limits and clears them afterwards.
const char* const kSwitches[] = {"PSX_STEREO_SHED", "PSX_STEREO_SHED_PROBE_MS", "PSX_STEREO_SHED_MAX_STREAK",
                                 "PSX_STEREO_SHED_HYSTERESIS"};

// Initialises first and sets the budget second, leaving the default limits: 8 sheds or 250 ms per
// streak, and hysteresis 0.9.
StereoShedPolicy policy(double budget)
{
    StereoShedPolicy p;
    stereo_shed_policy_init(&p);
    stereo_shed_policy_set_budget(&p, budget);
    return p;
}

TEST(StereoShed, SlowPairsShedEightThenProbe)
{
    StereoShedPolicy p = policy(10);
    uint64_t now = 1000;
    // With no pair noted there is no cost to judge, so nothing is shed yet.
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, now), 0);
    stereo_shed_policy_note_pair(&p, 12, now, 1);
    // The calls fall at 1016, 1032 and so on up to 1128, each shedding one pair.
    for (int i = 0; i < 8; i++) EXPECT_EQ(stereo_shed_policy_should_shed(&p, now += 16), 1) << i;
    EXPECT_EQ(stereo_shed_policy_streak_sheds(&p), 8u);
    // The streak is timed from its first shed, not from the slow pair: 1128 - 1016 = 112 ms, seven
    // steps for eight sheds.
    EXPECT_EQ(stereo_shed_policy_streak_ms(&p, now), 7u * 16);
    // At 1144 the streak is 128 ms old, short of 250, so the count of eight ends it here, not the
    // time.
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, now += 16), 0) << "probe pair";
    stereo_shed_policy_note_pair(&p, 12, now, 1);
    EXPECT_EQ(stereo_shed_policy_avg_ms(&p), 12.0) << "the probe replaces the average";
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, now += 16), 1) << "still shedding";
    EXPECT_EQ(p.total_sheds, 9u);
    EXPECT_EQ(stereo_shed_policy_pair_age_ms(&p, now), 16u);
}

TEST(StereoShed, ProbeTimeEndsAStreakEarly)
{
    StereoShedPolicy p = policy(10);
    // The last argument 0 marks the pair as not published, which is why its age stays 0 at the
    // end.
    stereo_shed_policy_note_pair(&p, 30, 0, 0);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 0), 1);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 249), 1);
    // Only two pairs were shed, so the time limit alone triggers this probe; 249 ms was still
    // inside it.
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 250), 0) << "250 ms spent";
    EXPECT_EQ(p.probe, 1);
    EXPECT_EQ(stereo_shed_policy_pair_age_ms(&p, 500), 0u) << "no pair published";
}

TEST(StereoShed, ProbeAtOrBelowBudgetEndsShedding)
{
    StereoShedPolicy p = policy(10);
    // With a streak of one, the second call is already the probe.
    p.max_streak = 1;
    stereo_shed_policy_note_pair(&p, 12, 0, 1);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1), 1);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 2), 0);
    stereo_shed_policy_note_pair(&p, 9.5, 2, 1); // 9.5 > 10 x 0.9, yet a probe decides
    EXPECT_EQ(p.shedding, 0);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 3), 0);
}

TEST(StereoShed, HysteresisWithoutAProbe)
{
    struct Case {
        double avg;
        int shedding_after;
    };
    for (const Case c : {Case{9.5, 1}, Case{8.9, 0}}) {
        StereoShedPolicy p = policy(10);
        // Sets the state by hand with no probe pending, so the hysteresis decides. The threshold
        // is 10 x 0.9 = 9: an average of 9.5 is under budget but keeps shedding, 8.9 ends it.
        p.shedding = 1;
        p.avg_ms = c.avg;
        stereo_shed_policy_should_shed(&p, 5);
        EXPECT_EQ(p.shedding, c.shedding_after) << c.avg;
    }
    StereoShedPolicy zero = policy(0);
    stereo_shed_policy_note_pair(&zero, 0.5, 0, 0);
    EXPECT_EQ(stereo_shed_policy_should_shed(&zero, 1), 1) << "a budget of 0 sheds any cost";
    // Switching the policy off wins over a streak in progress.
    zero.enabled = 0;
    EXPECT_EQ(stereo_shed_policy_should_shed(&zero, 2), 0);
}

TEST(StereoShed, Environment)
{
    struct Case {
        const char* name;
        const char* text;
        // Each row sets one of the two member pointers, according to the type of its field, and
        // leaves the other null.
        double StereoShedPolicy::*real;
        uint32_t StereoShedPolicy::*whole;
        double want;
    };
    // Numbers outside the range are clamped, so 500 becomes 240 and 0 becomes 1. The streak
    // accepts hexadecimal and octal: 010 is 8. Text that is no number ends at the lower limit, not
    // the default: "fast" gives 10 ms, not 250.
    const Case cases[] = {
        {"PSX_STEREO_SHED_MAX_STREAK", "0x10", nullptr, &StereoShedPolicy::max_streak, 16},
        {"PSX_STEREO_SHED_MAX_STREAK", "500", nullptr, &StereoShedPolicy::max_streak, 240},
        {"PSX_STEREO_SHED_MAX_STREAK", "010", nullptr, &StereoShedPolicy::max_streak, 8},
        {"PSX_STEREO_SHED_MAX_STREAK", "0", nullptr, &StereoShedPolicy::max_streak, 1},
        {"PSX_STEREO_SHED_PROBE_MS", "3", &StereoShedPolicy::probe_ms, nullptr, 10},
        {"PSX_STEREO_SHED_PROBE_MS", "99.5", &StereoShedPolicy::probe_ms, nullptr, 99.5},
        {"PSX_STEREO_SHED_PROBE_MS", "fast", &StereoShedPolicy::probe_ms, nullptr, 10},
        {"PSX_STEREO_SHED_PROBE_MS", "9000", &StereoShedPolicy::probe_ms, nullptr, 5000},
        {"PSX_STEREO_SHED_HYSTERESIS", "0.2", &StereoShedPolicy::hysteresis, nullptr, 0.5},
        {"PSX_STEREO_SHED_HYSTERESIS", "0.75", &StereoShedPolicy::hysteresis, nullptr, 0.75},
        {"PSX_STEREO_SHED_HYSTERESIS", "x", &StereoShedPolicy::hysteresis, nullptr, 0.5},
    };
    for (const Case& c : cases) {
        psxtest::set_switch(c.name, c.text);
        StereoShedPolicy p = policy(10);
        stereo_shed_policy_configure_from_env(&p);
        EXPECT_EQ(c.real ? p.*c.real : double(p.*c.whole), c.want) << c.name << "=" << c.text;
        // Unset again, so the next row sees no switch but its own.
        psxtest::set_switch(c.name, nullptr);
    }
    // Unset and empty differ: without the switch the policy is on, while an empty text turns it
    // off just as zeros do.
    const struct {
        const char* text;
        int enabled;
    } flags[] = {{nullptr, 1}, {"", 0}, {"0", 0}, {"00", 0}, {"1", 1}, {"yes", 1}};
    for (const auto& f : flags) {
        psxtest::set_switch("PSX_STEREO_SHED", f.text);
        StereoShedPolicy p = policy(10);
        stereo_shed_policy_configure_from_env(&p);
        EXPECT_EQ(p.enabled, f.enabled) << (f.text ? f.text : "unset");
    }
    // With all four switches gone, configuring must leave the built-in defaults checked below.
    for (const char* s : kSwitches) psxtest::set_switch(s, nullptr);
    StereoShedPolicy p = policy(10);
    stereo_shed_policy_configure_from_env(&p);
    EXPECT_EQ(p.max_streak, 8u);
    EXPECT_EQ(p.probe_ms, 250.0);
    EXPECT_EQ(p.hysteresis, 0.9);
}

} // namespace
