// Host pauses on injected events: the pause stack and its probe, the host
// pause loop held by the in-game menu and ended through the input sink, the
// save-state panel driven by keys and by the pad, the rewind browser and
// the runtime menu, the input guard's timing, the save-state notices, and
// the menu's disc and exit requests.
#include "core/scheduler.h"
#include "diagnostics/diag_hooks.h"
#include "frame_host_support.h"
#include "support/fresh_process.h"

using namespace frametest;

namespace {

// Feeds events into the host queue, runs a frame tick or one of the pause loops on the test's own
// thread, and checks the state left behind. A loop returns only when something closes it, so a
// test either queues the closing input first, has a second thread push it later, or lets a fake
// pad supply it. Fakes record notices, saves, loads and menu input in place of the real services.
// Tests that end the process run that part in a child.
class PauseTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        display_320x240();
    }
};

TEST_F(PauseTest, StackHoldsEightAndTheProbeRefuses)
{
    for (int i = 0; i < HOST_PAUSE_MAX; ++i) EXPECT_EQ(psx_host_pause_push("a"), 1);
    EXPECT_EQ(psx_host_pause_push("ninth"), 0) << "a ninth request is refused, not dropped from the bottom";
    EXPECT_EQ(psx_host_pause_depth(), 8);
    EXPECT_STREQ(psx_host_pause_reason(), "a");
    // A pop returns the depth that remains, so eight pops count from 7 down to 0, and one more
    // stays at 0 instead of going negative.
    for (int i = 7; i >= 0; --i) EXPECT_EQ(psx_host_pause_pop(), i);
    EXPECT_EQ(psx_host_pause_pop(), 0) << "popping an empty stack";
    EXPECT_EQ(psx_host_pause_reason(), nullptr);

    EXPECT_EQ(psx_host_pause_push(nullptr), 1);
    // A null reason is stored as "host", which leaves a null result free to mean that the stack is
    // empty.
    EXPECT_STREQ(psx_host_pause_reason(), "host");
    psx_host_pause_pop();
    // The probe sees the reason before the push, and a nonzero answer refuses it. The depth of 1
    // after both pushes shows that the refused one left no entry.
    psx_host_pause_set_refuse_probe([](const char* r) { return std::string(r) == "overlay" ? 1 : 0; });
    EXPECT_EQ(psx_host_pause_push("overlay"), 0);
    EXPECT_EQ(psx_host_pause_push("mod"), 1);
    EXPECT_EQ(psx_host_pause_depth(), 1);
    psx_host_pause_set_refuse_probe(host_pause_refuse_netplay);
    EXPECT_EQ(psx_host_pause_push("overlay"), 1) << "netplay is not running";
}

// The provider is registered with a null context, so its callbacks find the menu's state here.
// Tests that use the provider set this first.
int s_menu_open;
int provider_is_open(void*) { return s_menu_open; }
void provider_set_open(void*, int open) { s_menu_open = open; }

TEST_F(PauseTest, MenuPauseHoldsTheFrameUntilAnInjectedEventClosesTheMenu)
{
    HostMenuExchange& ex = host_menu_exchange();
    ex.provider = HostMenuProviderOps{nullptr, provider_is_open, provider_set_open};
    ex.on = 1;
    ex.pause_wanted = 1;
    s_menu_open = 1;
    // the menu takes events through the input sink; Escape closes it
    static int depth_when_closed;
    // The sink captures nothing, so the result goes through a static, which is set anew on each
    // run. No depth is -1, so a sink that never saw Escape cannot pass for one that saw depth 0.
    depth_when_closed = -1;
    g_fakes.sink = [](const PsxEvent& e) {
        if (e.type != PSX_EVENT_KEY_DOWN || e.key.key != PSX_KEY_ESCAPE) return false;
        depth_when_closed = psx_host_pause_depth();
        s_menu_open = 0;
        return true;
    };
    const uint64_t frame0 = s_frame_count;
    // gpu_vblank_tick blocks this thread while the menu is open, so Escape has to come from
    // another. The thread is joined before the checks, since destroying a joinable std::thread
    // ends the program.
    std::thread closer = push_key_later(PSX_KEY_ESCAPE, 80);
    gpu_vblank_tick();
    closer.join();
    // However long the menu held the tick, it counts as a single frame.
    EXPECT_EQ(s_frame_count, frame0 + 1);
    EXPECT_EQ(depth_when_closed, 1) << "the event reached the menu inside the host pause loop";
    EXPECT_EQ(s_menu_open, 0);
    EXPECT_EQ(psx_host_pause_depth(), 0) << "the menu's pause is released";
    EXPECT_NE(g_savestate_input_guard_max_until, 0u) << "leaving the pause arms the input guard";
    ex.on = 0;
    ex.pause_wanted = 0;
    ex.provider = HostMenuProviderOps{};
}

TEST_F(PauseTest, SaveStateHotkeyOpensThePanelAndTheFrameWaitsInItsLoop)
{
    // The hotkey is queued before the tick and opens the panel during it; Escape comes later from
    // the second thread and lets the tick return.
    push_key(kKeySaveStateMenu);
    std::thread closer = push_key_later(PSX_KEY_ESCAPE, 80);
    gpu_vblank_tick();
    closer.join();
    EXPECT_EQ(savestate_menu_open, 0);
    EXPECT_TRUE(has_osd("Save states closed"));
}

TEST_F(PauseTest, SaveStatePanelFollowsKeys)
{
    // Slots count from 0 in the code and from 1 in the notices, so the failed load of slot 3 reads
    // "Slot 4 is empty".
    savestate_menu_slot = 0;
    savestate_menu_set_open(1);
    push_key('3');            // slot 2
    push_key(PSX_KEY_RIGHT);  // slot 3
    push_key(PSX_KEY_RETURN); // load: empty
    // There are twelve slots, so four steps left from 3 go 2, 1, 0, 11.
    for (int i = 0; i < 4; ++i) push_key(PSX_KEY_LEFT); // slot 11, wrapping
    push_key(PSX_KEY_RETURN, PSX_KMOD_LSHIFT);         // save
    // All keys are already queued and are handled in order. The refused load must leave the panel
    // open, or the keys after it would never reach the save.
    savestate_menu_host_pause_loop();
    ASSERT_EQ(g_fakes.saves.size(), 1u);
    EXPECT_EQ(g_fakes.saves[0], 11);
    EXPECT_TRUE(has_osd("Slot 4 is empty"));
    EXPECT_EQ(savestate_menu_open, 0) << "an accepted save closes the panel";

    g_fakes.slot_exists = 1;
    savestate_menu_set_open(1);
    // The panel kept slot 11 while it was closed, so one step right wraps to 0.
    push_key(PSX_KEY_RIGHT); // slot 0 again
    push_key(PSX_KEY_L);
    savestate_menu_host_pause_loop();
    ASSERT_EQ(g_fakes.loads.size(), 1u);
    EXPECT_EQ(g_fakes.loads[0], 0);
    EXPECT_NE(g_savestate_input_guard_max_until, 0u) << "a load arms the input guard";
}

TEST_F(PauseTest, PanelOpenedByItsKeyStaysOpenUntilTheKeyIsPressedAgain)
{
    push_key(kKeySaveStateMenu);
    EXPECT_TRUE(drain_host_events());
    ASSERT_EQ(savestate_menu_open, 1);
    EXPECT_EQ(savestate_menu_open_key, kKeySaveStateMenu);
    // The panel remembers the key that opened it, so the repeat of that still-held key must not
    // close it again. Only the fresh press after the release does, which is why exactly one
    // closing notice is expected.
    push_key(kKeySaveStateMenu, 0, 1); // the held key repeating
    push(key_event(kKeySaveStateMenu, 0, 0, PSX_EVENT_KEY_UP));
    push_key(kKeySaveStateMenu);
    savestate_menu_host_pause_loop();
    EXPECT_EQ(savestate_menu_open, 0);
    EXPECT_EQ(g_fakes.osd, (std::vector<std::string>{"Save states closed"}));
}

TEST_F(PauseTest, PanelHeldDirectionStepsAtOnceThenEvery160Milliseconds)
{
    g_fakes.pad_open = 1;
    savestate_menu_slot = 0;
    savestate_menu_set_open(1);
    static auto start = std::chrono::steady_clock::now();
    // The static's initializer runs only once per process; this assignment restarts the clock when
    // the test is repeated.
    start = std::chrono::steady_clock::now();
    // D-pad right held for 400 ms, then East cancels
    pads_.player_gamepad_buttons = [](int) -> uint32_t {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (ms.count() < 400) return PAD_BIT(PAD_DPAD_RIGHT);
        if (ms.count() < 450) return 0;
        return PAD_BIT(PAD_EAST);
    };
    savestate_menu_host_pause_loop();
    EXPECT_EQ(savestate_menu_open, 0);
    // Steps fall at 0, 160 and 320 ms, which gives slot 3; the next would be due at 480 ms, after
    // the release. Slot 2 is accepted too, for a machine that polls late.
    EXPECT_GE(savestate_menu_slot, 2) << "the first step at once, the next after 160 ms";
    EXPECT_LE(savestate_menu_slot, 3) << "not one step per poll";
    EXPECT_TRUE(has_osd("Save states closed"));
}

TEST_F(PauseTest, RewindBrowserAndRuntimeMenuLoopsFollowKeys)
{
    push_key(kKeyRewind);
    EXPECT_TRUE(drain_host_events());
    ASSERT_EQ(g_fakes.rewind_open, 1) << "the hotkey opens the browser";
    static int navs;
    navs = 0;
    rewind_.rewind_nav_held = [](int, int, int, int, uint64_t) { ++navs; };
    std::thread closer = push_key_later(kKeyRewind, 60);
    rewind_host_pause_loop();
    closer.join();
    // One toggle opened the browser and one closed it, so the same key did both.
    EXPECT_EQ(g_fakes.rewind_toggles, 2);
    EXPECT_EQ(g_fakes.rewind_open, 0);
    EXPECT_GE(navs, 1) << "the browser is fed navigation while open";

    push_key(kKeyOpenLauncher);
    EXPECT_TRUE(drain_host_events());
    ASSERT_EQ(g_fakes.runtime_menu_open, 1);
    push_key(PSX_KEY_DOWN);
    push_key(PSX_KEY_DOWN, 0, 1); // repeats reach the menu
    push_key(PSX_KEY_RETURN);
    push_key(PSX_KEY_ESCAPE);
    push_key(kKeyOpenLauncher); // closes
    runtime_menu_host_loop();
    EXPECT_EQ(g_fakes.runtime_menu_open, 0);
    // Five keys give four inputs: Down, its repeat, Return and Escape are passed on, while the
    // launcher key closes the menu and is not.
    EXPECT_EQ(g_fakes.menu_inputs, (std::vector<int>{3, 3, 6, 1}));
}

TEST_F(PauseTest, RuntimeMenuKeyIsIgnoredWithThePanelOpenAndFallsThroughWhenRefused)
{
    savestate_menu_open = 1;
    push_key(kKeyOpenLauncher);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(g_fakes.runtime_menu_open, 0);
    savestate_menu_open = 0;

    // With this set, the scanline key first asks for the runtime menu and toggles scanlines only
    // when the menu is refused.
    g_fakes.launcher_on_f3 = 1;
    g_fakes.runtime_menu_allowed = 0;
    push_key(kKeyScanlines);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(g_video.scanlines, 1) << "refused by the menu, the key reaches the scanline toggle";
    g_fakes.runtime_menu_allowed = 1;
    push_key(kKeyScanlines);
    EXPECT_TRUE(drain_host_events());
    EXPECT_EQ(g_fakes.runtime_menu_open, 1);
    EXPECT_EQ(g_video.scanlines, 1) << "an opened menu consumes the key";
    g_fakes.runtime_menu_open = 0;
}

TEST_F(PauseTest, InputGuardTiming)
{
    // Read before arming, so the guard starts at this time or slightly later. The offsets of 10,
    // 300 and 800 ms keep clear of the limits at 90 and 700 ms, and passing the time in avoids any
    // sleeping.
    const uint32_t now = (uint32_t)psx_sdl_get_ticks();
    savestate_input_guard_arm();
    EXPECT_EQ(savestate_input_guard_blocks(now + 10), 1) << "nothing reaches the game in the first 90 ms";
    static int held;
    pads_.any_gamepad_button_held = [] { return held; };
    held = 1;
    EXPECT_EQ(savestate_input_guard_blocks(now + 300), 1) << "a confirm button still held";
    held = 0;
    EXPECT_EQ(savestate_input_guard_blocks(now + 300), 0) << "released: input flows";
    EXPECT_EQ(g_savestate_input_guard_max_until, 0u) << "and the guard is off";
    // The release above switched the guard off, so it has to be armed again to test the time limit
    // with a button still held.
    savestate_input_guard_arm();
    held = 1;
    EXPECT_EQ(savestate_input_guard_blocks(now + 800), 0) << "after 700 ms the guard ends";
    EXPECT_EQ(g_savestate_input_guard_max_until, 0u);
}

TEST_F(PauseTest, SaveStateNoticesAndLoadResets)
{
    // The arguments are load or save, the slot counted from 0, and success: 0, 2, 1 reads "Saved
    // slot 3".
    psx_frontend_on_savestate_notify(0, 2, 1);
    psx_frontend_on_savestate_notify(0, 2, 0);
    psx_frontend_on_savestate_notify(1, 0, 1);
    psx_frontend_on_savestate_notify(1, 11, 0);
    psx_frontend_on_savestate_refused("No room");
    EXPECT_EQ(g_fakes.osd, (std::vector<std::string>{"Saved slot 3", "Save failed slot 3", "Loaded slot 1",
                                                     "Load failed slot 12", "No room"}));
    // The pacer and the flag get values other than their reset state, so the checks below can tell
    // that the load cleared them.
    s_frame_pacer.deadline = 1234;
    s_disabled_frame_presented = 1;
    const uint32_t epoch = s_fmv_timeline_epoch;
    psx_frontend_on_savestate_loaded();
    EXPECT_EQ(s_fmv_timeline_epoch, epoch + 1);
    EXPECT_EQ(s_force_present_after_load, 1);
    EXPECT_EQ(s_disabled_frame_presented, 0);
    EXPECT_EQ(s_frame_pacer.deadline, 0u) << "the pacer starts over";
}

TEST_F(PauseTest, MenuDiscRequestThatFailsReopensTheMenu)
{
    HostMenuExchange& ex = host_menu_exchange();
    ex.provider = HostMenuProviderOps{nullptr, provider_is_open, provider_set_open};
    ex.on = 1;
    s_menu_open = 0;
    ex.disc_req = 2;
    g_fakes.disc_result = 4;
    host_pause_service();
    EXPECT_EQ(g_fakes.disc_cycles, (std::vector<int>{2}));
    EXPECT_TRUE(has_osd("Disc unavailable. Check files and choose again."));
    EXPECT_EQ(s_menu_open, 1);
    // The request is used up even though it failed, so the next service call does not try the same
    // disc again.
    EXPECT_EQ(ex.disc_req.load(), 0);

    ex.exit = HOST_MENU_EXIT_FRONTEND;
    host_pause_service();
    EXPECT_EQ(psx_return_to_lobby_requested(), 1);
    EXPECT_EQ(s_menu_open, 0) << "the menu closes on the way to the front end";
    // The request flag stays set until it is cleared, and would otherwise still be standing after
    // this test.
    psx_clear_return_to_lobby();
    ex.on = 0;
    ex.provider = HostMenuProviderOps{};
}

TEST_F(PauseTest, MenuExitRequestsRelaunchOrQuit)
{
    // In this style the child starts the test program afresh and runs up to the death test,
    // instead of going on from a bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int request;
        int code;
        const char* stderr_text;
    };
    // a relaunch that cannot start the new instance is a failure (code 1)
    const Case cases[] = {{HOST_MENU_EXIT_RELAUNCH, 1, "relaunch failed"},
                          {1, 0, "orderly shut-down"},
                          {4, 0, "orderly shut-down"}};
    for (const Case& c : cases) {
        // The exchange is changed only in the child, so the parent has nothing to restore. Should
        // the service return, code 7 matches no row and the test fails.
        EXPECT_EXIT(
            {
                HostMenuExchange& ex = host_menu_exchange();
                ex.on = 1;
                ex.exit = c.request;
                host_pause_service();
                exit(7); // not reached
            },
            ::testing::ExitedWithCode(c.code), c.stderr_text)
            << c.request;
    }
}

TEST_F(PauseTest, WindowCloseDuringAPauseEndsTheProcessInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The quit event is queued before the loop starts, so the loop itself has to act on it;
    // nothing else here would end the pause.
    EXPECT_EXIT(
        {
            psx_host_pause_push("test");
            PsxEvent q{};
            q.type = PSX_EVENT_QUIT;
            psx_sdl_push_event(&q);
            host_pause_loop();
            exit(7);
        },
        ::testing::ExitedWithCode(0), "orderly shut-down");
}

}  // namespace
