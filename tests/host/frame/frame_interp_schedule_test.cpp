// Frame interpolation schedule: the present grid across guest frames,
// refusals, blends, the flip tracker and the mod settings.
#include <gtest/gtest.h>

#include <vector>

#include "host/frame/frame_interp_schedule.h"
#include "host/frame/frame_pacing.h"

namespace {

// Both periods come out as whole ticks, so the tests can compare times with plain equality
// although present times are doubles.
constexpr uint64_t kFreq = 1440000;  // G = 24000 ticks at 60 Hz, H = 10000 at 144 Hz

// Drains one frame: a successful next hands out a slot and moves on to the following one, and the
// loop ends when the frame has no slot left. now stays fixed, so the times come from the grid and
// not from elapsed time. The blend is dropped here.
std::vector<double> presents(InterpolationSchedule& s, double now)
{
    std::vector<double> t;
    double time, blend;
    while (frame_interpolation_schedule_next(&s, now, &time, &blend)) t.push_back(time);
    return t;
}

// One schedule is carried through all the frames because the phase lives in it. Slots stay 10000
// apart while frames are 24000 long, so the distance from a frame's start to its first slot
// changes: 10000 in the first frame, 6000 in the second.
TEST(InterpolationSchedule, ConsecutiveFramesKeepTheGridPhase)
{
    InterpolationSchedule s;
    frame_interpolation_schedule_reset(&s);
    ASSERT_EQ(frame_interpolation_schedule_begin(&s, 100000, kFreq, 60, 144), 1);
    EXPECT_EQ(s.frame_start, 100000);
    EXPECT_EQ(s.frame_end, 124000);
    EXPECT_EQ(presents(s, 100000), (std::vector<double>{110000, 120000}));
    // the next frame starts where this one ended, and the grid continues
    ASSERT_EQ(frame_interpolation_schedule_begin(&s, 124500, kFreq, 60, 144), 1);
    // begin came 500 ticks late, at 124500, but the start is taken from the previous end. Starting
    // from now would add each frame's lateness to the next.
    EXPECT_EQ(s.frame_start, 124000);
    EXPECT_EQ(presents(s, 124500), (std::vector<double>{130000, 140000}));
    EXPECT_EQ(frame_interpolation_schedule_end(&s), 148000);

    // more than four guest periods later the grid restarts one host period on
    ASSERT_EQ(frame_interpolation_schedule_begin(&s, 148000 + 5 * 24000, kFreq, 60, 144), 1);
    // The gap is 120000 ticks against a limit of 4 * 24000 = 96000, so now itself becomes the
    // start and the first slot is 268000 + 10000.
    EXPECT_EQ(s.frame_start, 268000);
    EXPECT_EQ(s.next_present, 278000);
}

TEST(InterpolationSchedule, BlendRunsAcrossTheFrame)
{
    InterpolationSchedule s;
    frame_interpolation_schedule_reset(&s);
    frame_interpolation_schedule_begin(&s, 0 + 1, kFreq, 60, 144);
    double t, b;
    ASSERT_TRUE(frame_interpolation_schedule_next(&s, 0, &t, &b));
    // The frame runs from 1 to 24001 and its first slot is 10001, so the blend is (10001 - 1) /
    // 24000.
    EXPECT_NEAR(b, 10000.0 / 24000.0, 1e-9);
    ASSERT_TRUE(frame_interpolation_schedule_next(&s, 30000, &t, &b));
    EXPECT_EQ(t, 24001) << "a late present is capped at the frame end";
    EXPECT_DOUBLE_EQ(b, 1.0);

    struct Case {
        double b0, b1, start, end;
    };
    // Both bounds are clamped to 0..1, and an end below the start is raised to it: 0.3 and 0.1
    // become 0.3 and 0.3, so a blend does not run backwards within a frame.
    const Case cases[] = {{0.3, 0.1, 0.3, 0.3}, {0, 0, 0, 0}, {0.2, 0.8, 0.2, 0.8}, {2, 3, 1, 1}, {-1, 0.5, 0, 0.5}};
    for (const Case& c : cases) {
        frame_interpolation_schedule_reset(&s);
        ASSERT_TRUE(frame_interpolation_schedule_begin_phase(&s, 1, kFreq, 60, 144, c.b0, c.b1));
        EXPECT_DOUBLE_EQ(s.blend_start, c.start) << c.b0 << "," << c.b1;
        EXPECT_DOUBLE_EQ(s.blend_end, c.end) << c.b0 << "," << c.b1;
    }
}

TEST(InterpolationSchedule, RefusedRatesClearTheSchedule)
{
    struct Case {
        const char* name;
        uint64_t freq;
        double guest, host;
    };
    // Each row breaks one limit. For the period below a tick, a 100 Hz counter at 144 Hz gives 100
    // / 144, about 0.69 ticks per present.
    const Case cases[] = {
        {"guest above host", kFreq, 144, 60}, {"no counter", 0, 60, 144},   {"guest below 1 Hz", kFreq, 0.5, 60},
        {"host above 1000", kFreq, 60, 1001}, {"period below a tick", 100, 60, 144},
        {"not finite", kFreq, 60, __builtin_inf()},
    };
    for (const Case& c : cases) {
        InterpolationSchedule s;
        frame_interpolation_schedule_reset(&s);
        // A valid begin fills the fields first, so the zeros checked below come from the refusal
        // and not from the reset.
        frame_interpolation_schedule_begin(&s, 5, kFreq, 60, 144);
        EXPECT_EQ(frame_interpolation_schedule_begin(&s, 5, c.freq, c.guest, c.host), 0) << c.name;
        EXPECT_EQ(s.host_period, 0) << c.name;
        EXPECT_EQ(s.anchor_end, 0) << c.name;
    }
}

TEST(InterpolationSchedule, LateStartAndDueSlots)
{
    InterpolationSchedule s;
    frame_interpolation_schedule_reset(&s);
    frame_interpolation_schedule_begin(&s, 100000, kFreq, 60, 144);
    double t;
    EXPECT_EQ(frame_interpolation_schedule_due(&s, 105000, 200000, &t), 0);
    EXPECT_EQ(frame_interpolation_schedule_due(&s, 131000, 200000, &t), 1);
    EXPECT_EQ(t, 130000) << "missed slots are skipped up to the last one due";
    EXPECT_EQ(frame_interpolation_schedule_due(&s, 131000, 125000, &t), 0) << "past the latest allowed time";
    // due only reports a slot and leaves it in place, also when it lies past the latest allowed
    // time. consume takes it and steps one host period, from 130000 to 140000.
    frame_interpolation_schedule_consume(&s);
    EXPECT_EQ(s.next_present, 140000);

    // a frame that begins well after its grid slot jumps to the last slot not after now
    frame_interpolation_schedule_reset(&s);
    frame_interpolation_schedule_begin(&s, 100000, kFreq, 60, 144);
    s.next_present = 110000;
    frame_interpolation_schedule_begin(&s, 124000 + 25000, kFreq, 60, 144);
    // Three periods on from 110000 is 140000; a fourth would give 150000, which is after 149000.
    EXPECT_EQ(s.next_present, 140000);
}

// The phase p is the number of VBlanks since the last flip divided by the learned count: with two
// per frame, 0 / 2 on the flip and 1 / 2 on the VBlank after it.
TEST(FrameFlipTracker, LearnsVblanksPerFrame)
{
    FrameFlipTracker t;
    frame_flip_tracker_reset(&t);
    double p, np;
    // flips every second VBlank
    std::vector<double> phases;
    for (int v = 0; v < 8; ++v) {
        frame_flip_tracker_vblank(&t, v % 2 == 0, &p, &np);
        phases.push_back(p);
    }
    EXPECT_EQ(t.vblanks_per_frame, 2u);
    EXPECT_EQ(phases[6], 0.0);
    EXPECT_EQ(phases[7], 0.5);
    EXPECT_EQ(np, 1.0);

    frame_flip_tracker_reset(&t);
    frame_flip_tracker_vblank(&t, 1, &p, &np);
    for (int v = 0; v < 6; ++v) frame_flip_tracker_vblank(&t, 0, &p, &np);
    EXPECT_EQ(frame_flip_tracker_vblank(&t, 1, &p, &np), 0u);
    EXPECT_EQ(t.vblanks_per_frame, 4u) << "seven VBlanks count as four";
    EXPECT_EQ(frame_flip_tracker_vblank(&t, 0, &p, &np), 1u);
    EXPECT_EQ(p, 0.25);
    // Without a tracker both outputs are still written, as a whole frame from 0 to 1, so the
    // caller can use them unchecked.
    EXPECT_EQ(frame_flip_tracker_vblank(nullptr, 0, &p, &np), 0u);
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(np, 1.0);

    // Equal pairs (5, 6 and 5, 6) with the leading arguments at zero mean the same frame. A
    // difference in one number, or a nonzero second argument, is enough for a new one.
    EXPECT_EQ(frame_flip_is_new_frame(0, 0, 0, 5, 6, 5, 6), 0);
    EXPECT_EQ(frame_flip_is_new_frame(0, 0, 0, 5, 7, 5, 6), 1);
    EXPECT_EQ(frame_flip_is_new_frame(0, 1, 0, 5, 6, 5, 6), 1);
}

// A refused rate must leave the state alone, while an accepted one also changes the renderer and
// vsync. Zero is accepted although it lies below the minimum of 60, because it switches
// interpolation off.
TEST(FrameInterpolationSettings, ModRatesBlendsAndSources)
{
    g_video_vsync = 1;
    g_video_renderer = 0;
    EXPECT_EQ(psx_mod_set_frame_interpolation(59), 0);
    EXPECT_EQ(psx_mod_set_frame_interpolation(1001), 0);
    EXPECT_EQ(g_frame_interpolation, 0);
    EXPECT_EQ(psx_mod_set_frame_interpolation(60), 1);
    EXPECT_EQ(g_frame_interpolation, 1);
    EXPECT_EQ(g_video_renderer, 1) << "interpolation runs on OpenGL";
    EXPECT_EQ(g_video_vsync, 0);
    EXPECT_EQ(psx_mod_set_frame_interpolation(0), 1);
    EXPECT_EQ(g_frame_interpolation_fps, 0u);
    EXPECT_EQ(psx_mod_set_frame_interpolation_blend(3), 0);
    EXPECT_EQ(psx_mod_set_frame_interpolation_blend(2), 1);
    EXPECT_EQ(g_frame_interpolation_blend, 2);
    EXPECT_EQ(psx_mod_set_frame_interpolation_source(2), 0);
    EXPECT_EQ(psx_mod_set_frame_interpolation_source(1), 1);
    EXPECT_EQ(g_frame_interpolation_source, 1);
    // These globals outlive the test, so they are put back by hand for the tests that follow.
    g_frame_interpolation = 0;
    g_video_vsync = 1;
    g_video_renderer = 0;
}

}  // namespace
