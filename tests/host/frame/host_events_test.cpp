// The event drain on injected events: held keys that repeat the volume step
// but not the fullscreen switch, the disc key, scanlines, the FPS readout
// restoring the window title, gamepad hot-plugging, Escape outside
// netplay, and a window close ending the process in order.
#include "frame_host_support.h"
#include <fstream>

#include "config/user_settings.h"
#include "host/menu/host_menu_wiring.h"
#include "host/menu/host_osd.h"
#include "host/video/video_live.h"
#include "host/menu/host_menu_neighbours.h"

using namespace frametest;

namespace {

using EventsTest = FrameTest;

// The third argument of push_key marks a repeat. A repeated volume key steps again, but a repeated
// fullscreen key must be ignored, or holding it would flip the window back and forth.
TEST_F(EventsTest, HeldVolumeRepeatsAndHeldFullscreenDoesNot)
{
    push_key(kKeyVolumeUp);
    push_key(kKeyVolumeUp, 0, 1);
    push_key(kKeyVolumeUp, 0, 1);
    push_key(kKeyFullscreen);
    push_key(kKeyFullscreen, 0, 1);
    push_key(kKeyFullscreen, 0, 1);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(g_fakes.volume_steps, (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(g_fakes.fullscreen_mode, 1) << "windowed to desktop fullscreen once";
    EXPECT_EQ(g_fakes.osd, (std::vector<std::string>{"Fullscreen"}));

    push_key(kKeyFullscreen);
    EXPECT_TRUE(drain_host_events());
    // Set only after the drain above, because a key is acted on when it is drained and not when it
    // is pushed.
    g_fakes.fullscreen_result = -1;
    push_key(kKeyFullscreen);
    EXPECT_TRUE(drain_host_events());
    // The failed switch leaves the mode as it was and shows its own message in place of the new
    // state.
    EXPECT_EQ(g_fakes.fullscreen_mode, 0);
    EXPECT_EQ(g_fakes.osd, (std::vector<std::string>{"Fullscreen", "Windowed", "Fullscreen change failed"}));
}

// Here the keys must change the real master volume and not the fixture's record of steps. Three
// steps of 5 take 100 to 85; four steps up would reach 105 and stop at 100; one step down from 3
// stops at 0.
TEST_F(EventsTest, TheVolumeKeysStepTheMasterVolumeTheAudioOutputReads)
{
    host_menu_rows_install(); // over the fixture's row
    host_volume_set(100);
    for (int i = 0; i < 3; ++i) push_key(kKeyVolumeDown);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(host_menu_neighbours()->volume_get(), 85);
    push_key(kKeyVolumeUp);
    push_key(kKeyVolumeUp, 0, 1);
    push_key(kKeyVolumeUp, 0, 1);
    push_key(kKeyVolumeUp, 0, 1);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(host_menu_neighbours()->volume_get(), 100) << "held up to the top, no further";
    host_volume_set(3);
    push_key(kKeyVolumeDown);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(host_volume_get(), 0);
    EXPECT_TRUE(g_fakes.volume_steps.empty()) << "the fixture's volume was replaced";
    // The master volume outlives the test, so full volume is put back.
    host_volume_set(100);
}

TEST_F(EventsTest, AFullscreenSwitchIsWrittenToTheSettings)
{
    psxtest::TempDir dir("events");
    const std::filesystem::path file = dir / "settings.toml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the key press rewrites it.
    std::ofstream(file) << "[video]\nwindow_width = 800\n";
    g_overlay_settings_path = file.string();
    push_key(kKeyFullscreen);
    EXPECT_TRUE(drain_host_events());
    KelvaniteV4::UserSettings u = KelvaniteV4::load_user_settings(file);
    // The has_ flags tell a value read from the file from a default, so this proves the key was
    // written.
    EXPECT_TRUE(u.has_fullscreen && u.fullscreen == 1);
    EXPECT_TRUE(u.has_window_width && u.window_width == 800) << "other keys stay";
    // a switch that failed is not remembered
    g_fakes.fullscreen_result = -1;
    push_key(kKeyFullscreen);
    EXPECT_TRUE(drain_host_events());
    // Had the failed switch been saved, the file would now say 0.
    EXPECT_EQ(KelvaniteV4::load_user_settings(file).fullscreen, 1);
    g_fakes.fullscreen_result = 0;
    push_key(kKeyFullscreen);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(KelvaniteV4::load_user_settings(file).fullscreen, 0);
    // The path is global and the directory belongs to this test, so a later fullscreen switch must
    // not find it still set.
    g_overlay_settings_path.clear();
}

TEST_F(EventsTest, DiscKeyScanlinesAndCaptureMark)
{
    push_key(PSX_KEY_C, PSX_KMOD_LCTRL);
    push_key(PSX_KEY_C, PSX_KMOD_RCTRL, 1); // repeats change the disc too
    push_key(PSX_KEY_C);                     // without Control: nothing
    EXPECT_TRUE(drain_host_events());
    // The first drain has to run before this, so that its two presses still meet the refusal and
    // only the next one succeeds.
    g_fakes.disc_result = 0;
    push_key(PSX_KEY_C, PSX_KMOD_LCTRL);
    push_key(kKeyScanlines);
    push_key(kKeyScanlines);
    EXPECT_TRUE(drain_host_events());
    // Refused attempts are recorded too. Three entries for four presses of C show that the one
    // without Control asked for nothing.
    EXPECT_EQ(g_fakes.disc_cycles, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(g_fakes.osd,
              (std::vector<std::string>{"Disc changes are unavailable in this game mode.",
                                        "Disc changes are unavailable in this game mode.", "CD reinsert",
                                        "Scanlines on", "Scanlines off"}));
    EXPECT_EQ(g_fakes.scanlines_set, 0) << "the OpenGL presenter follows";
}

TEST_F(EventsTest, FpsReadoutOffRestoresTheWindowTitle)
{
    psx_sdl_set_window_title(window_, "Game | 59.9 fps");
    // Set by hand to stand for the title the readout captured before it added its own text.
    snprintf(s_fps_base_title, sizeof s_fps_base_title, "%s", "Game");
    s_fps_telemetry_enabled = 1;
    push_key(kKeyDisplayPerf);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(s_fps_telemetry_enabled, 0);
    EXPECT_STREQ(psx_sdl_get_window_title(window_), "Game");
    EXPECT_EQ(s_fps_base_title[0], 0) << "captured again when the readout comes back";
    push_key(kKeyDisplayPerf);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(s_fps_telemetry_enabled, 1);
    EXPECT_EQ(g_fakes.osd, (std::vector<std::string>{"FPS readout off", "FPS readout on"}));
}

// Removal events carry an instance number, which is compared with the pads the two players hold, 3
// and 5. Pad 9 matches neither, so nobody is closed and no refresh runs.
TEST_F(EventsTest, OnlyAPlayersGamepadRemovalTouchesThePlayers)
{
    g_fakes.instances[0] = 3;
    g_fakes.instances[1] = 5;
    PsxEvent e{};
    e.gdevice.type = PSX_EVENT_GAMEPAD_REMOVED;
    e.gdevice.which = 9; // a third pad nobody uses
    push(e);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(g_fakes.refreshes, 0);
    EXPECT_TRUE(g_fakes.closed_players.empty());

    e.gdevice.which = 5;
    push(e);
    e.gdevice.type = PSX_EVENT_GAMEPAD_ADDED;
    push(e);
    EXPECT_TRUE(drain_host_events());
    // Over the removal of pad 5 and the addition after it, both players are closed once and the
    // pads are refreshed twice.
    EXPECT_EQ(g_fakes.closed_players, (std::vector<int>{0, 1}));
    EXPECT_EQ(g_fakes.refreshes, 2);
}

TEST_F(EventsTest, EscapeOutsideNetplayAndSinkTakenEventsDoNothing)
{
    push_key(PSX_KEY_ESCAPE);
    // Installed after Escape was pushed but before the drain, so it sees both events. Returning
    // true ends the handling of an event; Escape gets false and goes on to the normal key
    // handling.
    g_fakes.sink = [](const PsxEvent& e) { return e.type == PSX_EVENT_KEY_DOWN && e.key.key == kKeyVolumeUp; };
    push_key(kKeyVolumeUp);
    EXPECT_TRUE(drain_host_events());
    EXPECT_TRUE(g_fakes.osd.empty());
    EXPECT_TRUE(g_fakes.volume_steps.empty()) << "the sink took the volume key";
    EXPECT_EQ(g_fakes.sink_calls, 2);
}

TEST_F(EventsTest, PushedQuitEndsTheFrameLoopThroughTheOrderlyShutdown)
{
    // The threadsafe style runs the test binary again for the child process, so the body does not
    // depend on threads or state left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent checks both the exit code and the text on standard error. If the quit did not end
    // the process inside the second tick, exit(7) would run and fail the expected code of 0.
    EXPECT_EXIT(
        {
            display_320x240();
            gpu_vblank_tick();
            PsxEvent q{};
            q.type = PSX_EVENT_QUIT;
            psx_sdl_push_event(&q);
            gpu_vblank_tick();
            exit(7); // not reached
        },
        ::testing::ExitedWithCode(0), "orderly shut-down");
}

}  // namespace
