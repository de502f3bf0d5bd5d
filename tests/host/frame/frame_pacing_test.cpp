// Frame pacing on an injected counter: the pacer's deadlines, sleeps and
// catch-up limits, cadence for NTSC and PAL against host panels, the swap
// interval, the fast-forward rules and the game-mode table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/video/host_window_neighbours.h"
#include "host/frame/frame_interp_schedule.h"
#include "host/frame/frame_pacing.h"
#include "host/menu/host_menu_neighbours.h"
#include "psx_guest_clock.h"

namespace {

// 1 MHz counter that moves only when the pacer sleeps or reads it.
struct FakeClock {
    // The members are static because FramePacerClock holds plain function pointers with no context
    // argument. Their values therefore carry over from test to test until SetUp resets them.
    static uint64_t now;
    static uint64_t reads;
    static std::vector<uint32_t> sleeps;
    static uint64_t counter()
    {
        ++reads;
        // Without this step the pacer's spin loop would never reach its deadline, since nothing
        // else moves the time while it spins.
        return now++;  // a spinning read costs one tick
    }
    static uint64_t frequency() { return 1000000; }
    static void sleep_ms(uint32_t ms)
    {
        sleeps.push_back(ms);
        // At 1 MHz a tick is a microsecond, so a sleep lasts exactly ms * 1000 ticks and never
        // overshoots as a real one may.
        now += ms * 1000ull;
    }
};
uint64_t FakeClock::now;
uint64_t FakeClock::reads;
std::vector<uint32_t> FakeClock::sleeps;
const FramePacerClock kFake = {FakeClock::counter, FakeClock::frequency, FakeClock::sleep_ms};

// Installs the fake clock for each test and takes it out afterwards, so that no later test paces
// on a counter that stands still between reads.
class PacerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeClock::now = 1000000;
        FakeClock::reads = 0;
        FakeClock::sleeps.clear();
        frame_pacer_set_clock(&kFake);
    }
    void TearDown() override { frame_pacer_set_clock(nullptr); }
};

TEST_F(PacerTest, FirstWaitStartsTheCadenceWithoutWaiting)
{
    FramePacer p = {0};
    frame_pacer_wait(&p, 16.0);
    // The counter's first read returns the starting 1000000, and the deadline is one period of
    // 16000 ticks after it.
    EXPECT_EQ(p.deadline, 1000000u + 16000u);
    EXPECT_TRUE(FakeClock::sleeps.empty());
}

TEST_F(PacerTest, WaitSleepsShortThenSpinsToTheDeadlineWithoutDrift)
{
    FramePacer p = {0};
    frame_pacer_wait(&p, 16.0);
    const uint64_t first = p.deadline;
    frame_pacer_wait(&p, 16.0);
    ASSERT_FALSE(FakeClock::sleeps.empty());
    // The first wait has already read the counter, so the second sees at least one tick gone:
    // 15999 ticks are 15 whole milliseconds, less one for the spin.
    EXPECT_EQ(FakeClock::sleeps[0], 14u) << "15.999 ms left: one millisecond short of 15, the rest spun";
    EXPECT_GE(FakeClock::now, first) << "released at the deadline, not before";
    EXPECT_LT(FakeClock::now, first + 1000) << "and within a millisecond";
    EXPECT_EQ(p.deadline, first + 16000u) << "the next deadline follows the old one, not the wake-up";
}

TEST_F(PacerTest, CatchUpLimits)
{
    struct Case {
        const char* name;
        uint64_t late_us;
        bool resync;
    };
    // With a 16 ms period the limit of 12 periods is 192 ms, so 191 ms sits just inside it. Inside
    // the limit the old deadline moves by one period and the lost time is made up; beyond it the
    // cadence starts again from now and the lost time is dropped.
    const Case cases[] = {
        {"100 ms behind: no wait, the deadline moves one period", 100000, false},
        {"191 ms (under 12 periods): still caught up frame by frame", 191000, false},
        {"1 s behind (over 12 periods): resynchronised", 1000000, true},
    };
    for (const Case& c : cases) {
        FramePacer p = {0};
        frame_pacer_wait(&p, 16.0);
        const uint64_t d = p.deadline;
        FakeClock::now = d + c.late_us;
        FakeClock::sleeps.clear();
        frame_pacer_wait(&p, 16.0);
        EXPECT_TRUE(FakeClock::sleeps.empty()) << c.name;
        EXPECT_EQ(p.deadline, c.resync ? d + c.late_us + 16000 : d + 16000) << c.name;
    }
    // after 100 ms the next frames return at once until the cadence is caught up
    FramePacer p = {0};
    frame_pacer_wait(&p, 16.0);
    FakeClock::now = p.deadline + 100000;
    int unwaited = 0;
    for (int i = 0; i < 10; ++i) {
        FakeClock::sleeps.clear();
        const uint64_t before = FakeClock::now;
        frame_pacer_wait(&p, 16.0);
        // The allowance of 10 ticks covers the pacer's own counter reads. A frame that spun to its
        // deadline would take far more and is not counted.
        if (FakeClock::sleeps.empty() && FakeClock::now - before < 10) ++unwaited;
    }
    // The deadlines passed are 0, 16, 32, 48, 64, 80 and 96 ms after the first one, all within the
    // 100 ms stall. The eighth, at 112 ms, is still ahead and waits.
    EXPECT_EQ(unwaited, 7) << "the stall plus this frame: seven frames run without waiting";
}

// The result is the whole milliseconds left, held to the cap, less one: 16000 ticks at 1 MHz give
// 15, a cap of 5000 gives 4, and 1999 gives 0. A zero frequency returns 0 before it can be divided
// by.
TEST(FramePacing, SleepMillisecondsRule)
{
    EXPECT_EQ(frame_pacing_sleep_ms(10, 10, 1000, 100), 0u) << "at the deadline";
    EXPECT_EQ(frame_pacing_sleep_ms(10, 5000, 0, 100000), 0u) << "no frequency";
    EXPECT_EQ(frame_pacing_sleep_ms(0, 16000, 1000000, 100000), 15u);
    EXPECT_EQ(frame_pacing_sleep_ms(0, 16000, 1000000, 5000), 4u) << "capped";
    EXPECT_EQ(frame_pacing_sleep_ms(0, 1999, 1000000, 100000), 0u) << "one millisecond or less is spun";
}

// A window on a display whose refresh the test chooses.
double s_panel_hz;
int s_window = 1;
// Reports success with the same current and maximum rate on display 0, so a test changes the panel
// by setting s_panel_hz alone.
int probe(int* display, double* cur, double* max)
{
    *display = 0;
    *cur = s_panel_hz;
    *max = s_panel_hz;
    return 1;
}
int window() { return s_window; }
// Millisecond time for the limit on display probes. It moves only when a test adds to it.
uint64_t s_ticks = 5000;
uint64_t ticks() { return s_ticks; }

// Runs the cadence code on a fake window, display and clock. The row is a member, so the address
// given to the setter stays valid until TearDown resets it.
class CadenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        row_ = *host_window_neighbours_neutral();
        row_.window_exists = window;
        row_.display_probe = probe;
        row_.ticks_ms = ticks;
        // The row goes in before the sync below, because a change of standard probes the display
        // and must reach the fake one.
        host_window_neighbours_set(&row_);
        // Matches no display the probe reports, so together with the zero rate nothing learned in
        // an earlier test is reused.
        g_host_refresh_display_idx = -2;
        g_host_refresh_hz = 0;
        g_video_vsync = 1;
        g_frame_interpolation = 0;
        psx_video_timing_set_pal(0);
        sync_guest_cadence_to_video_standard();
    }
    void TearDown() override
    {
        psx_video_timing_set_pal(0);
        sync_guest_cadence_to_video_standard();
        host_window_neighbours_reset();
    }
    HostWindowNeighbours row_;
};

TEST_F(CadenceTest, PeriodFollowsTheStandardAndTheNearbyPanel)
{
    struct Case {
        const char* name;
        int pal;
        double panel;
        double period_ms;
        int interval;
        int vsync_owns;
    };
    // The panel's period replaces the guest's only when the rates nearly agree, as 60 does with
    // 59.94; only then does vsync own the cadence. A faster panel keeps the interval at 1, but a
    // slower or unknown one needs 0, since synchronised swaps at 50 Hz would hold the guest below
    // 59.94.
    const Case cases[] = {
        {"NTSC on 60 Hz paces to the panel", 0, 60.0, 1000.0 / 60.0, 1, 1},
        {"NTSC on 75 Hz keeps 59.94", 0, 75.0, PSX_NTSC_FRAME_MS, 1, 0},
        {"PAL on 60 Hz keeps 50", 1, 60.0, PSX_PAL_FRAME_MS, 1, 0},
        {"PAL on 50 Hz", 1, 50.0, 20.0, 1, 1},
        {"NTSC on a 50 Hz panel: too slow for synchronised swaps", 0, 50.0, PSX_NTSC_FRAME_MS, 0, 0},
        {"unknown refresh keeps the guest rate", 0, 0.0, PSX_NTSC_FRAME_MS, 0, 0},
    };
    for (const Case& c : cases) {
        s_panel_hz = c.panel;
        psx_video_timing_set_pal(c.pal);
        sync_guest_cadence_to_video_standard();
        // s_ticks stands still in this loop, so a plain (0, 0) call would fall under the limit of
        // one probe per second and keep the previous row's panel.
        refresh_host_display_cadence(1, 1);
        EXPECT_NEAR(g_frame_period_ms, c.period_ms, 1e-9) << c.name;
        EXPECT_EQ(present_effective_swap_interval(), c.interval) << c.name;
        EXPECT_EQ(psx_present_vsync_owns_cadence(), c.vsync_owns) << c.name;
        // Holds even in the rows where vsync owns the cadence.
        EXPECT_TRUE(present_should_wall_pace()) << c.name;
    }
}

TEST_F(CadenceTest, StandardSwitchCountsAGenerationAndReprobesOncePerSecond)
{
    // The counter runs on across tests, so only the difference is checked. Setting the standard
    // already in force returns 0 and does not count.
    const uint32_t gen = psx_video_timing_generation();
    EXPECT_EQ(psx_video_timing_set_pal(1), 1);
    EXPECT_EQ(psx_video_timing_set_pal(1), 0);
    EXPECT_EQ(psx_video_timing_generation(), gen + 1);
    EXPECT_EQ(g_psx_vblank_cycles, 677376u);
    EXPECT_EQ(g_psx_lines_per_frame, 314u);
    s_panel_hz = 50.0;
    sync_guest_cadence_to_video_standard();
    EXPECT_EQ(g_guest_frame_period_ms, PSX_PAL_FRAME_MS);
    EXPECT_EQ(g_host_refresh_hz, 50.0) << "a standard change probes the display";

    s_panel_hz = 144.0;
    s_ticks += 500;
    refresh_host_display_cadence(0, 0);
    EXPECT_EQ(g_host_refresh_hz, 50.0) << "probed less than a second ago";
    // Now 1100 ms after the last probe, so the new panel is read. Its 144 Hz is far from 50, and
    // the frame period stays with the guest.
    s_ticks += 600;
    refresh_host_display_cadence(0, 0);
    EXPECT_EQ(g_host_refresh_hz, 144.0);
    EXPECT_EQ(g_frame_period_ms, PSX_PAL_FRAME_MS);

    g_video_vsync = 0;
    EXPECT_EQ(present_effective_swap_interval(), 0) << "vsync off";
    g_video_vsync = 1;
    g_frame_interpolation = 1;
    EXPECT_EQ(present_effective_swap_interval(), 0) << "interpolation owns the presents";
    g_frame_interpolation = 0;
}

TEST(FastForward, MultiplierFromTheEnvironmentAndThePreference)
{
    struct Case {
        const char* env;
        double pref;
        double expect;
    };
    // A valid environment value wins over the preference and may go up to 16, while the preference
    // is clamped to 1..5. Both are rounded to one decimal. Values outside 1..16 or with trailing
    // text fall back to the preference, except that 0 and max give -1.0, which is no speed but a
    // marker. A preference that is not a number becomes 4.0.
    const Case cases[] = {
        {"2.56", 4.0, 2.6}, {"2.54", 4.0, 2.5}, {"0", 4.0, -1.0},  {"max", 4.0, -1.0}, {"MAX", 4.0, -1.0},
        {"16", 4.0, 16.0},  {"17", 3.0, 3.0},   {"0.5", 3.0, 3.0}, {"abc", 3.0, 3.0},  {"2x", 3.0, 3.0},
        {"", 2.0, 2.0},     {nullptr, 7.0, 5.0}, {nullptr, 0.5, 1.0}, {nullptr, 2.25, 2.3},
        {nullptr, __builtin_nan(""), 4.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fast_forward_multiplier_from(c.env, c.pref), c.expect) << (c.env ? c.env : "(unset)");
    EXPECT_DOUBLE_EQ(psx_fast_forward_preference(7.0), 5.0);
    EXPECT_DOUBLE_EQ(psx_fast_forward_preference(0.2), 1.0);
    EXPECT_DOUBLE_EQ(psx_fast_forward_preference(3.14), 3.1);
}

std::vector<std::string> s_osd;
void osd(const char* text, int ms)
{
    EXPECT_EQ(ms, 900);
    s_osd.push_back(text);
}

TEST(FastForward, LockToggleShowsItsState)
{
    HostMenuNeighbours row = *host_menu_neighbours_neutral();
    row.osd_push = osd;
    host_menu_neighbours_set(&row);
    s_osd.clear();
    // Starts unlocked, so the first flip locks and the second releases.
    g_manual_turbo_latched = 0;
    g_fast_forward_preference = 2.0;
    fast_forward_toggle_flip();
    fast_forward_toggle_flip();
    EXPECT_EQ(s_osd, (std::vector<std::string>{"Fast forward: 2.0x (locked)", "Fast forward: off"}));
    g_fast_forward_preference = 4.0;
    host_menu_neighbours_reset();
}

TEST(GameMode, DetectionTable)
{
    struct Case {
        PsxGameModeEnv env;
        int expect;
        const char* reason;
    };
    // The rows fix the order of precedence: the command line (last field, -1 when not given), then
    // PSX_GAME_MODE, then a gamescope session, then a Steam gamepad session. In the fifth row a
    // "0" in PSX_GAME_MODE overrules both session signs.
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, nullptr, -1}, 0, "desktop"},
        {{nullptr, nullptr, nullptr, nullptr, 1}, 1, "--game-mode"},
        {{"0", "gamescope", nullptr, "1", 1}, 1, "--game-mode"},
        {{"1", nullptr, nullptr, nullptr, 0}, 0, "--no-game-mode"},
        {{"0", "gamescope", "wayland-1", "1", -1}, 0, "PSX_GAME_MODE"},
        {{"yes", nullptr, nullptr, nullptr, -1}, 1, "PSX_GAME_MODE"},
        {{"", "KDE:gamescope", nullptr, nullptr, -1}, 1, "gamescope session"},
        {{nullptr, "GNOME", "gamescope-0", nullptr, -1}, 1, "gamescope session"},
        {{nullptr, "GNOME", "", "1", -1}, 1, "Steam gamepad session"},
        {{nullptr, "GNOME", nullptr, "0", -1}, 0, "desktop"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a reason left over from the row before cannot pass the check.
        const char* reason = nullptr;
        EXPECT_EQ(psx_game_mode_detect(&c.env, &reason), c.expect) << c.reason;
        EXPECT_STREQ(reason, c.reason);
    }
    const char* reason = nullptr;
    EXPECT_EQ(psx_game_mode_detect(nullptr, &reason), 0);
    EXPECT_STREQ(reason, "no environment");
}

}  // namespace
