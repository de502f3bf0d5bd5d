// The dynamic-resolution controllers fed with scripted frame times: a host
// model gives each frame's busy share (or render cost) from the level in
// force, and the tests follow the decisions the controllers take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/dynres/dynres_controllers.h"

namespace {

// All times are in seconds. At this rate a frame-time window of 0.5 s is 30 frames and a
// render-thread window of 0.25 s is 15.
constexpr double kPeriod = 1.0 / 60.0;

// What the host does in one frame at a level.
struct Frame {
    // For the render thread this is the cost of one rendered frame; the harness multiplies it by
    // the number of frames.
    double load;  // busy share of the period (frame-time) or cost per period (render thread)
    bool late = false;
    double bp = 0.0;         // back-pressure share of the interval (render thread)
    double interval = 1.0;   // interval in periods
    int frames = 1;          // rendered frames (render thread)
};

using Model = std::function<Frame(int level, double now)>;

// Closes the loop around the frame-time controller: the level it decides is what the model sees in
// the next frame. The clock is kept between calls to run, so several short runs form one timeline.
struct FrameTime {
    DynresState s{};
    double now = 0.0;

    FrameTime(int floor, int ceiling, int start) { dynres_init(&s, nullptr, floor, ceiling, start); }

    // Runs `seconds` of frames; `each` sees the state after every frame.
    void run(double seconds, const Model& model, const std::function<void(const DynresState&)>& each = {})
    {
        // The division is not exact in floating point. Rounding keeps 0.5 s at 30 frames, where
        // cutting off could lose the last frame and with it the end of a window.
        const long n = std::lround(seconds / kPeriod);
        for (long i = 0; i < n; ++i) {
            // Time moves first, so the sample carries the time at which its frame ended.
            now += kPeriod;
            const Frame f = model(s.level, now);
            // A late frame reports an interval of 1.2 periods, 20 ms, in place of the model's own
            // interval, while the clock still moves by one period. A load of 0.95 becomes about
            // 15.8 ms of busy time.
            DynresSample smp{kPeriod, (f.late ? 1.2 : f.interval) * kPeriod, f.load * kPeriod, 0};
            dynres_sample(&s, now, &smp);
            if (each) each(s);
        }
    }
    // Returns a string so that the tests compare the text and not the pointer.
    std::string reason() const { return s.reason; }
};

// The same closed loop for the render-thread controller, whose samples also carry rendered frames
// and back-pressure.
struct RenderThread {
    DynrtState s{};
    double now = 0.0;

    // Without parameters the controller uses its defaults, fast descent included. Tests of the
    // ordinary steps pass no_descent().
    RenderThread(int floor, int ceiling, int start, const DynrtParams* p = nullptr)
    {
        dynrt_init(&s, p, floor, ceiling, start);
    }
    void run(double seconds, const Model& model, const std::function<void(const DynrtState&)>& each = {})
    {
        const long n = std::lround(seconds / kPeriod);
        for (long i = 0; i < n; ++i) {
            now += kPeriod;
            const Frame f = model(s.level, now);
            const double interval = f.interval * kPeriod;
            // Cost is a total over the rendered frames, so zero frames also means zero cost.
            // Back-pressure is a share of the interval and not of the period.
            DynrtSample smp{kPeriod, interval, f.frames, f.load * kPeriod * f.frames, f.bp * interval, 0, 0.0};
            dynrt_sample(&s, now, &smp);
            if (each) each(s);
        }
    }
    std::string reason() const { return s.reason; }
};

// A host whose load follows the area model with a given scaled share:
// `at_top` is the load at the ceiling.
Model area_host(double at_top, int ceiling, double share = 0.6, bool late_when_over = false)
{
    // Captured by value, because the model outlives this call.
    return [=](int level, double) {
        // The cast comes before the division; in integers 9 / 16 would be 0.
        const double ratio = double(level) * level / (double(ceiling) * ceiling);
        // Only the scaled share follows the area. With 0.95 at 4x and a share of 0.6, 3x gives
        // 0.95 x (0.5625 x 0.6 + 0.4), about 0.70.
        Frame f{at_top * (ratio * share + (1.0 - share))};
        f.late = late_when_over && f.load > 0.9;
        return f;
    };
}

Model constant(double load, bool late = false)
{
    return [=](int, double) { return Frame{load, late}; };
}

// 30 frames at 95 % load, two of them late.
Model late_pair()
{
    int n = 0;
    // The counter lives inside the lambda, so it runs on over several windows and each new model
    // starts from zero.
    return [n](int, double) mutable {
        Frame f{0.95};
        f.late = (n++ % 30) < 2;
        return f;
    };
}

TEST(DynresFrameTime, BusyWindowWithLateFramesStepsDownAtOnce)
{
    FrameTime c(1, 4, 4);
    // Exactly one window: with two late frames in it, no second window is awaited.
    c.run(0.5, late_pair());
    EXPECT_EQ(c.s.level, 3);
    EXPECT_EQ(c.reason(), "busy with late frames");
    EXPECT_EQ(c.s.downs, 1u);
    EXPECT_EQ(c.s.windows, 1u);
}

TEST(DynresFrameTime, BusyWithoutLateFramesNeedsTwoWindows)
{
    FrameTime c(1, 4, 4);
    // The first window only counts towards the rule. The same load in the second one triggers the
    // step.
    c.run(0.5, constant(0.93));
    EXPECT_EQ(c.s.level, 4) << "one window at 93 % is not busy";
    c.run(0.5, constant(0.93));
    EXPECT_EQ(c.s.level, 3);
    EXPECT_EQ(c.reason(), "busy for two windows");
}

TEST(DynresFrameTime, DownStepAimsBelowTheTargetLoad)
{
    // 99 % at 8x with w = 0.6: 7x predicts 0.84 (> 0.8), 6x 0.73
    FrameTime c(1, 8, 8);
    c.run(0.5, constant(0.99, true));
    // Two levels go in one decision, because 7x would still be above the target.
    EXPECT_EQ(c.s.level, 6);
    EXPECT_LE(dynres_predict(&c.s, 0.99, 8, 6), c.s.p.down_target);
}

TEST(DynresFrameTime, StepNotLoweringTheLoadIsUndoneAndBlocksDownStepsDoubling)
{
    FrameTime c(1, 4, 4);
    // the first step: nothing decided for two windows, then the undo one second later
    c.run(0.5, constant(0.95, true));
    // Fatal, since everything below is about judging this step.
    ASSERT_EQ(c.s.level, 3);
    c.run(1.0, constant(0.95, true));
    EXPECT_EQ(c.s.level, 3) << "nothing is decided while the step is evaluated";
    EXPECT_EQ(c.reason(), "down step did not lower the load (not resolution-bound)");
    // The block counts from the moment the step is judged, not from the undo that follows a second
    // later.
    EXPECT_NEAR(c.s.down_blocked_until - c.now, 30.0, 1e-6);
    c.run(0.5, constant(0.95, true));
    EXPECT_EQ(c.s.level, 3) << "the undo waits one second";
    c.run(0.5, constant(0.95, true));
    EXPECT_EQ(c.s.level, 4);
    EXPECT_EQ(c.reason(), "undo");
    EXPECT_EQ(c.s.undos, 1u);

    // busy all along: every block ends in the same event, the block doubling
    std::vector<double> blocks{30.0};
    // The time of the last "not bound" verdict serves as the event marker: a new value means that
    // another step was judged useless.
    double last_event = c.s.last_not_bound;
    uint64_t downs = c.s.downs;
    // The first five blocks add up to 930 s, and each try adds a few seconds, so 1200 s leaves
    // room for the sixth.
    c.run(1200.0, constant(0.95, true), [&](const DynresState& s) {
        if (s.downs != downs) {
            downs = s.downs;
            // The small tolerance absorbs the rounding that builds up from adding the period again
            // and again.
            EXPECT_GE(c.now, last_event + blocks.back() - 1e-6) << "a down step inside the block";
        }
        if (s.last_not_bound > last_event) {
            last_event = s.last_not_bound;
            blocks.push_back(s.down_blocked_until - c.now);
        }
    });
    ASSERT_GE(blocks.size(), 6u);
    // The block doubles up to 480 s, and the next one is expected to start over at 30 s.
    const double want[] = {30, 60, 120, 240, 480, 30};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(blocks[i], want[i], 1e-6) << "block " << i;
}

TEST(DynresFrameTime, LeavingALevelSoonAfterReachingItBlocksItDoubling)
{
    // light at 1x, overloaded at 2x: the controller keeps trying 2x and
    // leaving it at once
    FrameTime c(1, 2, 1);
    // Level 1 always shows headroom and level 2 is always overloaded with late frames, so neither
    // level can settle.
    auto host = [](int level, double) { return level == 2 ? Frame{0.97, true} : Frame{0.15}; };
    std::vector<double> blocks;
    // Starts in the past, so the first step up is allowed.
    double blocked_until = -1.0;
    uint64_t relapses = 0;
    c.run(700.0, host, [&](const DynresState& s) {
        // Checked before the block is updated below, so each arrival at 2x is held against the
        // block from the relapse before it.
        if (s.level == 2) EXPECT_GE(c.now, blocked_until) << "an up step into a blocked level";
        if (s.relapses != relapses) {
            relapses = s.relapses;
            blocked_until = s.lv[2].up_blocked_until;
            blocks.push_back(dynres_up_blocked_s(&s, 2, c.now));
        }
    });
    ASSERT_GE(blocks.size(), 6u);
    // Unlike the block on down steps, this one stays at its longest value: after 160 s comes 160 s
    // again.
    const double want[] = {10, 20, 40, 80, 160, 160};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(blocks[i], want[i], 1e-6) << "relapse " << i;
}

TEST(DynresFrameTime, HeadroomStepsUpAndForcedLevelIgnoresSamples)
{
    FrameTime c(1, 4, 2);
    c.run(5.0, constant(0.2));
    EXPECT_GT(c.s.level, 2);
    EXPECT_EQ(c.reason(), "headroom");

    // The ceiling is 4, so a request for 9 gives 4, and the return value is the level really in
    // force.
    EXPECT_EQ(dynres_force(&c.s, 9), 4) << "a forced level is clamped";
    EXPECT_EQ(c.reason(), "forced");
    c.run(10.0, constant(0.99, true));
    EXPECT_EQ(c.s.level, 4);
    EXPECT_EQ(c.s.downs, 0u);
    // Zero releases the level. It stays at 4 until the samples that follow move it.
    dynres_force(&c.s, 0);
    EXPECT_EQ(c.reason(), "force released");
    c.run(0.5, constant(0.99, true));
    EXPECT_LT(c.s.level, 4);
}

TEST(DynresFrameTime, GapsAndHoldsThrowWindowsAway)
{
    FrameTime c(1, 4, 4);
    // Half a window, so there is something to throw away when the gap arrives.
    c.run(0.25, constant(0.95, true));
    // Fed directly, because run() moves the clock by one period per frame and cannot produce a gap
    // of five.
    DynresSample gap{kPeriod, 5 * kPeriod, 0.5 * kPeriod, 0};
    c.now += 5 * kPeriod;
    dynres_sample(&c.s, c.now, &gap);
    EXPECT_EQ(c.reason(), "gap");
    EXPECT_EQ(c.s.held_windows, 1u);
    c.run(1.0, constant(0.95, true));
    EXPECT_EQ(c.s.level, 4) << "held for one second after the gap";
    // The half window from before the gap must not count: after the hold a full new window is
    // needed before the step.
    c.run(0.5, constant(0.95, true));
    EXPECT_EQ(c.s.level, 3);

    dynres_hold(&c.s, c.now, 2.0);
    const uint64_t windows = c.s.windows;
    // Just short of the 2 s hold, so even the last frame falls inside it.
    c.run(1.9, constant(0.95, true));
    EXPECT_EQ(c.s.windows, windows) << "no window completes during a hold";
}

TEST(DynresFrameTime, LearnedShareStaysInItsRange)
{
    struct Case {
        const char* name;
        int start;
        double at3, at4;
        bool grows; // w should have grown (else shrunk)
    } cases[] = {
        {"a down step removing far more than the area", 4, 0.05, 0.95, true},
        {"an up step that lowered the load", 3, 0.3, 0.1, false},
    };
    // The first case falls from 0.95 to 0.05, while area alone allows 0.95 x 9/16, about 0.53, so
    // the share is pushed upwards. In the second a step up lowers the load, which pushes it
    // downwards. Both have to stop at the limits.
    for (const Case& k : cases) {
        // A floor of 3 and a ceiling of 4 leave one pair of levels, so the share is learned from
        // that step alone.
        FrameTime c(3, 4, k.start);
        const double w0 = c.s.w;
        c.run(60.0, [&](int level, double) { return level == 4 ? Frame{k.at4, k.at4 > 0.9} : Frame{k.at3}; });
        EXPECT_GE(c.s.w, 0.1) << k.name;
        EXPECT_LE(c.s.w, 0.95) << k.name;
        if (k.grows)
            EXPECT_GT(c.s.w, w0) << k.name;
        else
            EXPECT_LT(c.s.w, w0) << k.name;
    }
    // a step that removed exactly what the area model predicts keeps w
    FrameTime c(3, 4, 4);
    const double w0 = c.s.w;
    // The host uses the controller's own starting share, so the measured drop equals the
    // prediction and there is nothing to correct.
    c.run(2.0, area_host(0.95, 4, w0, true));
    EXPECT_EQ(c.s.level, 3);
    EXPECT_NEAR(c.s.w, w0, 1e-6);
}

DynrtParams no_descent()
{
    DynrtParams p;
    dynrt_default_params(&p);
    // An arming time of zero turns the fast descent off, so that the ordinary one-level steps can
    // be seen.
    p.descent_arm_s = 0.0;
    return p;
}

TEST(DynresRenderThread, OverBudgetStepsFromTheSecondWindow)
{
    const DynrtParams p = no_descent();
    RenderThread c(1, 4, 4, &p);
    c.run(0.25, constant(0.9));
    EXPECT_EQ(c.s.level, 4);
    // The reason is already set after the first window although the level has not moved.
    EXPECT_EQ(c.reason(), "render cost over budget");
    c.run(0.25, constant(0.9));
    EXPECT_EQ(c.s.level, 3);
    EXPECT_EQ(c.s.downs, 1u);

    // A new controller, so the windows counted above do not carry over.
    RenderThread d(1, 4, 4, &p);
    d.run(0.5, constant(1.2));
    EXPECT_EQ(d.reason(), "render cost over the interval");
    EXPECT_EQ(d.s.level, 3);
}

TEST(DynresRenderThread, ArmedDescentPredictsFromArea)
{
    RenderThread c(1, 4, 4);
    c.run(0.25, constant(2.0));
    // 3x predicts 2.0 x 9/16 = 1.125, 2x 0.5 <= 0.78
    EXPECT_EQ(c.s.level, 2);
    EXPECT_EQ(c.reason(), "fast descent (predicted from area)");
    EXPECT_EQ(c.s.fast_descents, 1u);

    DynrtState s;
    dynrt_init(&s, nullptr, 1, 8, 8);
    struct Case {
        double load;
        int level, want;
    } cases[] = {{1.0, 8, 7}, {2.0, 8, 4}, {100.0, 8, 1}, {0.5, 8, 7}};
    // At 2.0 the level 5x predicts 2.0 x 25/64 = 0.781, just over 0.78, so 4x is taken. At 100
    // even 1x is too dear and the floor is the answer. At 0.5 the load fits already, yet the
    // target is still one level lower.
    for (const Case& k : cases) EXPECT_EQ(dynrt_descent_target(&s, k.load, k.level), k.want) << k.load;
}

TEST(DynresRenderThread, NeverBelowTheFloor)
{
    RenderThread c(2, 4, 2);
    // The cost is three times the period, so only the floor can stop a step. The reason has to say
    // so.
    c.run(5.0, constant(3.0));
    EXPECT_EQ(c.s.level, 2);
    EXPECT_EQ(c.reason(), "over budget at the floor");
    EXPECT_EQ(c.s.downs, 0u);
}

TEST(DynresRenderThread, FullQueueStepsAtOnce)
{
    const DynrtParams p = no_descent();
    RenderThread c(1, 4, 4, &p);
    c.run(0.25, [](int, double) {
        // A cost of 0.5 is within budget; the 10 % of waiting on a full queue is what causes the
        // step.
        Frame f{0.5};
        f.bp = 0.1;
        return f;
    });
    EXPECT_EQ(c.s.level, 3);
    EXPECT_EQ(c.reason(), "queue full (render thread behind)");
}

TEST(DynresRenderThread, GuestBoundWindowsDoNotStepDown)
{
    RenderThread c(1, 4, 4);
    c.run(2.0, [](int, double) {
        // Frames are slow but rendering is cheap and nothing waits, so a lower level would gain
        // nothing.
        Frame f{0.3};
        f.interval = 1.5; // the guest is slow, the queue empty, rendering cheap
        return f;
    });
    EXPECT_EQ(c.s.level, 4);
    EXPECT_EQ(c.reason(), "guest-bound (no step)");
    EXPECT_EQ(c.s.guest_bound_windows, c.s.windows);
}

TEST(DynresRenderThread, TwoStepsThatRemoveNothingAreUndone)
{
    // the cost does not follow the level at all
    const DynrtParams p = no_descent();
    RenderThread c(1, 8, 8, &p);
    // Records each change of level, so the path is checked and not only the final state.
    std::vector<int> levels{8};
    bool struck = false;
    c.run(3.0, constant(0.9), [&](const DynrtState& s) {
        if (s.level != levels.back()) levels.push_back(s.level);
        struck = struck || s.strike;
    });
    EXPECT_TRUE(struck) << "the first step that removed nothing is a strike";
    EXPECT_EQ(levels, (std::vector<int>{8, 7, 6, 8})) << "the second strike returns to the level before the first";
    EXPECT_EQ(c.reason(), "two down steps did not lower the cost: undone, down steps blocked");
    EXPECT_EQ(c.s.undos, 1u);
    // The undo is expected at 1.75 s, the end of the seventh window. The tolerance is a little
    // over one frame.
    EXPECT_NEAR(c.s.down_blocked_until - 1.75, 20.0, 0.02);
}

TEST(DynresRenderThread, ThinWindowsAndHeadroom)
{
    RenderThread c(1, 4, 2);
    c.run(1.0, [](int, double) {
        Frame f{0.2};
        // Nothing was rendered, so the zero cost must not be read as headroom.
        f.frames = 0;
        return f;
    });
    EXPECT_EQ(c.s.thin_windows, c.s.windows);
    EXPECT_EQ(c.s.level, 2);

    // The cost per frame is the same as before; now that frames are rendered, it counts as
    // headroom.
    c.run(3.5, constant(0.2));
    EXPECT_EQ(c.s.level, 3);
    EXPECT_EQ(c.reason(), "headroom");
    EXPECT_EQ(c.s.ups, 1u);
}

TEST(DynresRenderThread, ForcedLevelIgnoresSamples)
{
    RenderThread c(1, 4, 4);
    // The forced level lies below the start but inside the range, so it is taken as it is.
    EXPECT_EQ(dynrt_force(&c.s, 3), 3);
    c.run(5.0, constant(3.0));
    EXPECT_EQ(c.s.level, 3);
    EXPECT_EQ(c.s.downs, 0u);
    dynrt_force(&c.s, 0);
    c.run(0.5, constant(3.0));
    EXPECT_LT(c.s.level, 3);
}

} // namespace
