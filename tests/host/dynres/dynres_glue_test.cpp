// Dynamic resolution glue on a fake OpenGL renderer and a scripted clock:
// set-up messages and floors, forced levels, holds, the first tick, the
// render-thread switch and the CSV trace.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/switches.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "host/dynres/dynres_glue.h"
#include "host/frame/frame_pacing.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/video/host_glue_row.h"
#include "host/frame/vblank_frame.h"
#include "support/temp_dir.h"

namespace {

// One tick is a microsecond, which makes a 60 Hz period 16666 ticks.
constexpr uint64_t kFreq = 1000000;

// The state behind the callbacks, which take no context. A test changes its fields before setup()
// or between runs.
struct Fake {
    uint64_t counter = 1;
    int ceiling = 4;
    int level = 4;
    int steps = 0;
    int render_thread = 0;
    int min_lines = 720;
    HostGlRenderCosts costs{};
} g_fake;

// The clock stands still between reads. Time passes only in run() and in step().
uint64_t fake_counter() { return g_fake.counter; }
uint64_t fake_freq() { return kFreq; }
// Sleeping does not move the clock, so no time slips in that a test did not script.
void no_sleep(uint32_t) {}
const FramePacerClock kClock = {fake_counter, fake_freq, no_sleep};

int yes() { return 1; }
int ceiling() { return g_fake.ceiling; }
// Stands in for the renderer: the new level is what stats() reports from then on, and the count
// shows whether any step was made. The millisecond added here is the duration the trace test
// expects to read.
int step(int level)
{
    g_fake.level = level;
    g_fake.steps++;
    g_fake.counter += kFreq / 1000; // a step takes a millisecond
    return 1;
}
void stats(HostGlDynresStats* out)
{
    *out = HostGlDynresStats{};
    out->level = g_fake.level;
    out->ceiling = g_fake.ceiling;
}
int rt_running() { return g_fake.render_thread; }
// The costs are running totals; the render-thread test adds to them and never sets them back.
void rt_costs(HostGlRenderCosts* out) { *out = g_fake.costs; }
int display_h() { return 1080; }
int min_lines() { return g_fake.min_lines; }

class DynresGlueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh state comes first, because the clock and the rows installed below read from it.
        g_fake = Fake{};
        frame_pacer_set_clock(&kClock);
        // Each row is a neutral copy with a few entries replaced, kept as a member because the
        // host is given its address. No set-up call is made here, so a test can still change the
        // ceiling or the minimum lines.
        present_ = *host_gl_present_neighbours_neutral();
        present_.gl_active = yes;
        host_gl_present_neighbours_set(&present_);
        stats_ = *host_gl_stats_neighbours_neutral();
        stats_.gl_dynres_ceiling = ceiling;
        stats_.gl_step_internal_scale_now = step;
        stats_.gl_dynres_stats = stats;
        stats_.gl_render_thread_costs = rt_costs;
        host_gl_stats_neighbours_set(&stats_);
        cadence_ = *host_gl_cadence_neighbours_neutral();
        cadence_.gl_render_thread_running = rt_running;
        host_gl_cadence_neighbours_set(&cadence_);
        row_ = *host_glue_row_neutral();
        row_.display_pixel_height = display_h;
        row_.dynres_min_lines = min_lines;
        row_.dynres_wanted = yes;
        host_glue_row_set(&row_);
        fntrace_restore_game_started(1);
        // a 15-bit display that is on
        gpu_init();
        gpu_write_gp1(0x03000000);
        g_guest_frame_period_ms = 1000.0 / 60.0;
        // The switches are cleared here and in TearDown, so a forced level or trace file does not
        // carry over into another test.
        psxtest::set_switch("PSX_DYNRES_FORCE", nullptr);
        psxtest::set_switch("PSX_DYNRES_TRACE", nullptr);
    }
    void TearDown() override
    {
        // Switched off first, while the renderer rows and the clock are still the fixture's own.
        dynres_switch_off();
        frame_pacer_set_clock(nullptr);
        host_gl_present_neighbours_reset();
        host_gl_stats_neighbours_reset();
        host_gl_cadence_neighbours_reset();
        host_glue_row_set(nullptr);
        fntrace_restore_game_started(0);
        psxtest::set_switch("PSX_DYNRES_FORCE", nullptr);
        psxtest::set_switch("PSX_DYNRES_TRACE", nullptr);
    }

    // Returns what dynres_setup prints, so the tests can compare the complete message.
    std::string setup()
    {
        testing::internal::CaptureStdout();
        dynres_setup();
        return testing::internal::GetCapturedStdout();
    }
    // `seconds` of VBlanks at `load` (the rest of each period is pacer wait)
    void run(double seconds, double load)
    {
        const uint64_t period = kFreq / 60;
        // Adding a half rounds to the nearest frame, so run(1.0 / 60, ...) is exactly one tick.
        const int n = int(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            g_fake.counter += period;
            // Load is given by its opposite, the time spent waiting. At 0.97 the wait is 499 of
            // 16666 ticks and the rest counts as busy. It has to be added before the tick that
            // closes the period.
            dynres_add_pacer_wait(uint64_t((1.0 - load) * double(period)));
            dynres_tick();
        }
    }
    std::string status()
    {
        char buf[4096];
        psx_dynres_status_json(buf, sizeof buf);
        return buf;
    }

    HostGlPresentNeighbours present_;
    HostGlStatsNeighbours stats_;
    HostGlCadenceNeighbours cadence_;
    HostGlueRow row_;
};

TEST_F(DynresGlueTest, FloorFromTheMinimumLines)
{
    // A level is worth 240 lines, so a minimum of 720 gives a floor of 3x and the ceiling of 4x
    // gives 960.
    EXPECT_EQ(setup(), "kelvanite: dynamic resolution on: 3x..4x (720..960 lines)\n");
    int on = 0, level = 0, floor = 0, top = 0;
    psx_dynres_summary(&on, &level, &floor, &top);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(floor, 3);
    EXPECT_EQ(top, 4);
    // The 66 ticks are one for the baseline and 65 samples, enough for the two busy windows needed
    // when no frame is late.
    run(1.1, 0.97);
    EXPECT_EQ(g_fake.level, 3) << "an overloaded host steps the renderer down";
    EXPECT_EQ(psx_dynres_force(1), 3) << "never below the floor";
    EXPECT_EQ(g_fake.level, 3);
    // Releasing the force keeps the current level and returns it.
    EXPECT_EQ(psx_dynres_force(0), 3);
}

TEST_F(DynresGlueTest, InertWhenTheFloorIsTheCeiling)
{
    // With the minimum at 720 lines the floor is 3, so a ceiling of 3 leaves no room to move.
    g_fake.ceiling = g_fake.level = 3;
    EXPECT_EQ(setup(), "kelvanite: dynamic resolution inert (floor = ceiling): 3x..3x (720..720 lines)\n");
    // Overload and then headroom, so neither direction may cause a step.
    run(5.0, 0.99);
    run(5.0, 0.1);
    EXPECT_EQ(g_fake.steps, 0);
    EXPECT_EQ(psx_dynres_force(2), -1) << "forcing needs dynamic resolution on";
}

TEST_F(DynresGlueTest, NoCeilingMeansOffWithTheReason)
{
    g_fake.ceiling = 1;
    EXPECT_EQ(setup(), "kelvanite: dynamic resolution off: the internal scale is fixed here (1x, the "
                       "high-resolution window, or dual raster)\n");
    EXPECT_EQ(dynres_enabled(), 0);
}

TEST_F(DynresGlueTest, ForcedLevelFromTheEnvironmentPinsIt)
{
    psxtest::set_switch("PSX_DYNRES_FORCE", "2");
    // With the default minimum the floor would be 3 and a forced 2 would be raised to it.
    g_fake.min_lines = 480; // floor 2
    setup();
    // Checked before the first tick: the step belongs to the set-up and does not wait for samples.
    EXPECT_EQ(g_fake.level, 2) << "stepped at once";
    run(3.0, 0.1);
    run(3.0, 0.99);
    EXPECT_EQ(g_fake.level, 2);
    EXPECT_NE(status().find("\"forced\":2"), std::string::npos);
}

TEST_F(DynresGlueTest, FirstTickOnlyRecordsBaselines)
{
    setup();
    // The first tick has no earlier reading to measure from, so it yields no sample.
    run(1.0 / 60, 0.5);
    EXPECT_EQ(dynres_frame_state()->samples, 0);
    run(1.0 / 60, 0.5);
    EXPECT_EQ(dynres_frame_state()->samples, 1);
    // Half of a 16.7 ms period. The tolerance of 0.1 ms covers the rounding to whole ticks.
    EXPECT_NEAR(dynres_frame_state()->sum_busy, 0.5 / 60, 1e-4);
}

TEST_F(DynresGlueTest, SaveStateLoadHoldsTwoSeconds)
{
    setup();
    run(0.2, 0.5);
    dynres_request_hold(2.0);
    // The hold starts at the tick that picks up the request, which is why the status still shows
    // the full 2.00 s.
    run(1.0 / 60, 0.5);
    const std::string s = status();
    EXPECT_NE(s.find("\"hold\":\"savestate load\""), std::string::npos) << s;
    EXPECT_NE(s.find("\"hold_s\":2.00"), std::string::npos) << s;
    run(1.9, 0.99);
    EXPECT_EQ(g_fake.level, 4) << "no window counts during the hold";
    // About 0.1 s of the hold is left, and the remaining 1.2 s hold the two busy windows that a
    // step needs.
    run(1.3, 0.99);
    EXPECT_EQ(g_fake.level, 3);
    EXPECT_NE(status().find("\"hold\":\"\""), std::string::npos) << "the reason clears once the hold ended";
}

TEST_F(DynresGlueTest, FastForwardPausesSamplingAndHoldsAfter)
{
    setup();
    run(0.1, 0.5);
    s_presentation_fast_forward = 1;
    // Six windows' worth of overload passes, and none of it may be counted.
    run(3.0, 0.99);
    EXPECT_EQ(dynres_frame_state()->windows, 0u);
    EXPECT_NE(status().find("\"hold\":\"fast-forward\""), std::string::npos);
    s_presentation_fast_forward = 0;
    run(0.9, 0.99);
    EXPECT_EQ(dynres_frame_state()->windows, 0u) << "the hold lasts one second after the last fast frame";
    // The hold ends after about 0.1 s, and the 0.6 s that remain are enough for one window of 0.5
    // s.
    run(0.7, 0.99);
    EXPECT_GE(dynres_frame_state()->windows, 1u);
}

TEST_F(DynresGlueTest, RenderThreadStartSwitchesControllers)
{
    setup();
    run(0.5, 0.5);
    g_fake.render_thread = 1;
    // One tick is enough to notice the render thread, change the controller and start a hold.
    run(1.0 / 60, 0.5);
    EXPECT_NE(status().find("\"mode\":\"render_thread\""), std::string::npos);
    EXPECT_NE(status().find("\"hold\":\"render thread started\""), std::string::npos);
    // one second later the render thread's cost decides: over the interval
    for (int i = 0; i < 120; ++i) {
        g_fake.costs.frames += 1;
        // A cost of 25 ms against a period of 16.7 ms is 1.5 periods, while the frame load stays
        // at 0.5. A step can therefore only come from the render thread's cost.
        g_fake.costs.render_ns += 25000000; // 25 ms a frame at 60 Hz
        // The tick follows the new totals, so each one sees one more frame of 25 ms.
        run(1.0 / 60, 0.5);
    }
    EXPECT_LT(g_fake.level, 4);
}

TEST_F(DynresGlueTest, TraceFileRecordsWindowsAndSteps)
{
    psxtest::TempDir dir("dynres");
    const std::string path = dir.str("trace.csv");
    // Set before setup(), as the forced level is in its test.
    psxtest::set_switch("PSX_DYNRES_TRACE", path.c_str());
    setup();
    run(1.5, 0.97);
    // Ends the trace before the file is read back.
    dynres_switch_off();
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the header comes first.
    EXPECT_EQ(text.rfind("t_s,level,load,late,vblank_hz,decision\n", 0), 0u) << text;
    EXPECT_NE(text.find("busy for two windows"), std::string::npos) << text;
    // The 1.00 ms is the 1000 ticks that step() adds to the clock.
    EXPECT_NE(text.find("step 4->3 1.00 ms interval"), std::string::npos) << text;
}

} // namespace
