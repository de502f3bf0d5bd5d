// Back to the host pads: the guest's motor levels and the mods' rumble
// requests reach a virtual SDL gamepad through the frame's rumble step; the
// JogCon haptic back end on fake SDL haptic calls; gamepad shortcut codes;
// the mods' local stick read; injected key, button and mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/pads/pad_internal.h"
#include "host/input/host_input_fixture.h"
#include "host/input/jogcon_ffb.h"
#include "host/input/pad_shortcuts.h"
#include "psx_mod_input.h"

namespace {

using namespace hostinput;
using psxtest::RumbleCall;

// Checks what travels from the guest and the mods out to host devices, and how injected or local
// input is read back. Rumble tests set motor levels or mod requests, call update_controller_rumble
// as the frame would, and read what a virtual pad received. The JogCon tests take the same step
// but swap the haptic calls for fakes that write a log, so the exact order of calls can be
// compared. Both fixtures rely on a pad that is attached before port 0 is opened.
enum { A = 0, BACK = 4, RIGHTSTICK = 8, LB = 9 };

class FeedbackTest : public HostInputTest {
protected:
    void SetUp() override
    {
        HostInputTest::SetUp();
        host_input_install();
        id_ = pads_.attach();
        gamepad_port(0, 1);
    }
    // Sets port 0's motor levels directly, in place of a guest command; they take effect at the
    // next update_controller_rumble.
    void motors(uint8_t small, uint8_t large)
    {
        pad_rumble_small[0] = small;
        pad_rumble_large[0] = large;
    }
    int32_t id_ = 0;
};

TEST_F(FeedbackTest, GuestMotorsAndModRequestsReachTheVirtualPad)
{
    motors(1, 200);
    update_controller_rumble();
    ASSERT_FALSE(pads_.rumble(id_).empty());
    // The large motor's byte is multiplied by 257 to span 16 bits: 255 gives 65535 and 200 gives
    // 51400. The small motor is on or off, so a level of 1 already gives 0xFFFF.
    EXPECT_EQ(pads_.rumble(id_).back(), (RumbleCall{200 * 257, 0xFFFF}));
    EXPECT_EQ(g_players[0].rumble_large, 200);
    EXPECT_NE(g_players[0].rumble_small, 0);
    EXPECT_EQ(g_players[0].rumble_sent, 1);

    motors(0, 0);
    update_controller_rumble();
    EXPECT_EQ(pads_.rumble(id_).back(), (RumbleCall{0, 0}));

    EXPECT_EQ(psx_mod_set_host_rumble(2, 1, 10), 0);
    ASSERT_EQ(psx_mod_set_host_rumble(0, 1, 300), 1);
    // Levels above a byte are limited rather than wrapped: 300 becomes 255, where wrapping would
    // leave 44.
    EXPECT_EQ(g_mod_rumble[0].large, 255);
    update_controller_rumble();
    EXPECT_EQ(pads_.rumble(id_).back(), (RumbleCall{0xFFFF, 0xFFFF}));
    // A mod's request is counted down in rumble steps, not in time, so a mod must renew it to keep
    // the motor running. After nine steps in all it is gone.
    for (int i = 0; i < 8; ++i) update_controller_rumble();
    EXPECT_EQ(pads_.rumble(id_).back(), (RumbleCall{0, 0})) << "an unrenewed request lapses";
}

TEST_F(FeedbackTest, ClosingAPortStopsItsRumble)
{
    motors(0, 90);
    update_controller_rumble();
    ASSERT_EQ(pads_.rumble(id_).back(), (RumbleCall{90 * 257, 0}));
    close_player(g_players[0]);
    // Closing sends the stop itself, without another rumble step. It has to come before the
    // instance id is dropped to -1.
    EXPECT_EQ(pads_.rumble(id_).back(), (RumbleCall{0, 0}));
    EXPECT_EQ(g_players[0].rumble_large, 0);
    EXPECT_EQ(g_players[0].instance_id, -1);
}

TEST_F(FeedbackTest, ShortcutCodes)
{
    struct Case {
        int index;
        int32_t code;
        std::vector<int> buttons;
        int left_x;
        bool direct_ff;
        bool want;
    };
    // Small codes are a button number plus 1. Codes from 100 name an axis and direction: 101 is
    // axis 0 upward, 100 is axis 0 downward, 112 is axis 6 downward. From 1000 the rest is a mask
    // of buttons: 1272 leaves 272, bits 8 and 4, while 1512 leaves 512, bit 9. A mask of zero, as
    // in 1000, never matches.
    const Case cases[] = {
        {0, 1272, {BACK, RIGHTSTICK}, 0, false, true}, // chord of Back and right-stick click
        {0, 1272, {RIGHTSTICK}, 0, false, false},
        {2, 1512, {LB}, 0, false, false},             // a single button needs Back ...
        {2, 1512, {LB, BACK}, 0, false, true},
        {2, 1512, {LB}, 0, true, true},               // ... unless the shortcut is direct
        {1, 1512, {LB}, 0, true, false},              // direct only for its own index
        {0, 10, {BACK, LB}, 0, false, true},          // button 9 + 1 with Back
        {0, 10, {LB}, 0, false, false},
        {0, 101, {BACK}, 20000, false, true},         // axis 0 above +16000 with Back
        {0, 101, {BACK}, 15000, false, false},
        {0, 100, {BACK}, -20000, false, true},        // even: below -16000
        {0, 101, {}, 20000, false, false},
        {0, 112, {BACK}, 0, false, false},            // axis 6 does not exist
        {0, 26, {BACK}, 0, false, false},             // button 25: SDL2 has none
        {0, 1000 + (1 << 26), {BACK}, 0, false, false},
        {0, 0, {BACK}, 0, false, false},
        {0, 1000, {BACK}, 0, false, false},
    };
    for (const Case& c : cases) {
        // Buttons, axis and the direct permission are all set anew, so no row depends on what the
        // one before held.
        pads_.release_all(id_);
        for (int b : c.buttons) pads_.button(id_, b, true);
        pads_.axis(id_, HOST_AXIS_LEFTX, c.left_x);
        g_direct_shortcut_allowed = 0;
        if (c.direct_ff) ASSERT_EQ(psx_mod_allow_direct_shortcut(2), 1);
        EXPECT_EQ(hotkey_shortcut_down(c.index, c.code), c.want) << "index " << c.index << " code " << c.code;
    }
    EXPECT_EQ(psx_mod_allow_direct_shortcut(4), 0);
    close_player(g_players[0]);
    // The chord is held on a pad that is still attached, so the result shows that shortcuts are
    // read through the port and not from every pad present.
    pads_.button(id_, BACK, true);
    pads_.button(id_, RIGHTSTICK, true);
    EXPECT_FALSE(hotkey_shortcut_down(0, 1272)) << "no gamepad on port 1";
}

TEST_F(FeedbackTest, LocalStickReads)
{
    // The buffer starts with values that are not centred, so the 0x80 bytes prove that a failed
    // read still fills it.
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(psx_mod_read_local_pad_sticks(1, out), 0) << "port 2 is unplugged";
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80}));
    EXPECT_EQ(psx_mod_read_local_pad_sticks(2, out), 0);
    // The lowest axis value maps to 0x00, and the right stick's X comes third in the output.
    pads_.axis(id_, HOST_AXIS_RIGHTX, -32768);
    ASSERT_EQ(psx_mod_read_local_pad_sticks(0, out), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x80, 0x80, 0x00, 0x80}));
    set_player_device(g_players[1], "keyboard", 1);
    EXPECT_EQ(psx_mod_read_local_pad_sticks(1, out), 1);
}

TEST_F(FeedbackTest, InjectedEventsArriveInTheQueue)
{
    // Drops whatever attaching the pad has queued, so the events can be checked by position.
    psx_sdl_flush_events();
    ASSERT_EQ(psx_debug_push_host_key("Return", 1), 1);
    EXPECT_EQ(psx_debug_push_host_key("NoSuchKey", 1), 0);
    ASSERT_EQ(psx_debug_push_host_button("rightshoulder", 0), 1);
    EXPECT_EQ(psx_debug_push_host_button("misc4", 1), 0) << "SDL2 has no such button";
    ASSERT_EQ(psx_debug_push_host_mouse(10, 20, 0), 1);
    ASSERT_EQ(psx_debug_push_host_mouse(5, 6, -2), 1);

    std::vector<PsxEvent> got;
    PsxEvent e;
    while (psx_sdl_poll_event(&e))
        if (e.type != PSX_EVENT_OTHER && e.type != PSX_EVENT_GAMEPAD_AXIS_MOTION) got.push_back(e);
    // The key and the button give one event each. A mouse call with 0 gives motion, press and
    // release, and one with a wheel amount gives motion and wheel: 1 + 1 + 3 + 2 = 7.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].type, (uint32_t)PSX_EVENT_KEY_DOWN);
    EXPECT_EQ(got[0].key.scancode, 40);
    EXPECT_EQ(got[0].key.key, 0x0D);
    EXPECT_EQ(got[1].type, (uint32_t)PSX_EVENT_GAMEPAD_BUTTON_UP);
    EXPECT_EQ(got[1].gbutton.which, id_);
    EXPECT_EQ(got[1].gbutton.button, 10);
    EXPECT_EQ(got[2].type, (uint32_t)PSX_EVENT_MOUSE_MOTION);
    EXPECT_EQ(got[2].motion.x, 10.0f);
    EXPECT_EQ(got[3].type, (uint32_t)PSX_EVENT_MOUSE_BUTTON_DOWN);
    EXPECT_EQ(got[4].type, (uint32_t)PSX_EVENT_MOUSE_BUTTON_UP);
    EXPECT_EQ(got[4].button.button, 1);
    EXPECT_EQ(got[5].type, (uint32_t)PSX_EVENT_MOUSE_MOTION);
    EXPECT_EQ(got[6].type, (uint32_t)PSX_EVENT_MOUSE_WHEEL);
    EXPECT_EQ(got[6].wheel.y, -2.0f);
    EXPECT_EQ(got[6].wheel.mouse_x, 5.0f);
}

// ---- the JogCon back end on fake haptic calls ----
struct FakeHaptic {
    uint32_t features = PSX_HAPTIC_CONSTANT | PSX_HAPTIC_SPRING;
    std::vector<std::string> log;
    // Ids follow the order of creation: with both features the constant effect gets 0 and the
    // spring 1, while a spring alone gets 0.
    int next_id = 0;
};
FakeHaptic g_haptic;
// Only has to be non-null; the fakes never look behind it.
PsxSdlHaptic* const kDevice = reinterpret_cast<PsxSdlHaptic*>(0x10);

// The entries are matched by position, so their order must follow the members of HostHapticCalls.
const HostHapticCalls kFakeCalls = {
    [] { return 1; },
    [](PsxSdlGamepad* g) { return g ? kDevice : nullptr; },
    [](PsxSdlHaptic*) { g_haptic.log.push_back("close"); },
    [](PsxSdlHaptic*) { return g_haptic.features; },
    [](PsxSdlHaptic*, const PsxHapticEffect* e) {
        g_haptic.log.push_back(e->kind == PSX_HAPTIC_CONSTANT ? "new constant" : "new spring");
        return g_haptic.next_id++;
    },
    [](PsxSdlHaptic*, int id, const PsxHapticEffect* e) {
        // Logs the id, the strength and the length in ms. The strength is the level for a constant
        // force and the coefficient for a spring.
        g_haptic.log.push_back("update " + std::to_string(id) + " " +
                               std::to_string(e->kind == PSX_HAPTIC_CONSTANT ? e->level : e->coefficient) + " " +
                               std::to_string(e->length_ms));
        return 1;
    },
    [](PsxSdlHaptic*, int id, uint32_t) {
        g_haptic.log.push_back("run " + std::to_string(id));
        return 1;
    },
    [](PsxSdlHaptic*, int id) {
        g_haptic.log.push_back("stop " + std::to_string(id));
        return 1;
    },
    [](PsxSdlHaptic*) {
        g_haptic.log.push_back("stop all");
        return 1;
    },
};

class JogconTest : public FeedbackTest {
protected:
    void SetUp() override
    {
        FeedbackTest::SetUp();
        g_haptic = FakeHaptic{};
        host_haptic_calls_set(&kFakeCalls);
        g_jogcon_ffb = 0;
        g_jogcon_ffb_invert = 0;
    }
    void TearDown() override
    {
        // The player is closed while the fakes are still installed, so the made-up device pointer
        // never reaches the real haptic calls.
        close_player(g_players[0]);
        host_haptic_calls_set(nullptr);
        g_jogcon_ffb = 0;
        FeedbackTest::TearDown();
    }
};

TEST_F(JogconTest, ASpringOnlyWheelOpensAndZeroStopsOnlyItsOwnEffect)
{
    g_haptic.features = PSX_HAPTIC_SPRING;
    PlayerFfb& b = g_players[0].ffb;
    ASSERT_TRUE(psx_jogcon_haptic_open(b, g_players[0].gamepad));
    // An effect the device cannot play keeps the id -1, and ffb_play passes over it, as the log
    // below shows.
    EXPECT_EQ(b.constant_id, -1);
    EXPECT_EQ(b.spring_id, 0);
    g_haptic.log.clear();
    const PsxJogconFfb constant_only = {1000, 0};
    ffb_play(&b, &constant_only, 120);
    EXPECT_EQ(g_haptic.log, (std::vector<std::string>{"stop 0"})) << "no constant effect; the spring is stopped";

    g_haptic.features = PSX_HAPTIC_CONSTANT | PSX_HAPTIC_SPRING;
    // Restarting the ids gives the newly made effects 0 and 1 again, which the expected log relies
    // on.
    g_haptic.next_id = 0;
    ASSERT_TRUE(psx_jogcon_haptic_open(b, g_players[0].gamepad));
    g_haptic.log.clear();
    const PsxJogconFfb spring = {0, 500};
    ffb_play(&b, &spring, 120);
    EXPECT_EQ(g_haptic.log, (std::vector<std::string>{"stop 0", "update 1 500 120", "run 1"}));

    g_haptic.features = 0;
    EXPECT_FALSE(psx_jogcon_haptic_open(b, g_players[0].gamepad));
    EXPECT_EQ(b.haptic, nullptr);
    EXPECT_FALSE(psx_jogcon_haptic_open(b, nullptr));
}

TEST_F(JogconTest, TheFrameDrivesAJogConAndTheSwitchStopsIt)
{
    sio_set_pad_type(0, 2, 0x80, 0x80, 0x80, 0x80);
    psx_jogcon_ffb_set_player_enabled(1);
    pad_jogcon_motor_command[0] = 0x1;  // mode 1: constant force
    pad_jogcon_motor_strength[0] = 0xF; // full level
    update_controller_rumble();
    // The log has been empty since SetUp, so it also shows both effects being made. Strength 0xF
    // becomes 32767, the top of the signed 16-bit range, and the unused spring is stopped.
    ASSERT_EQ(g_haptic.log, (std::vector<std::string>{"new constant", "new spring", "update 0 32767 120", "run 0",
                                                      "stop 1"}));
    EXPECT_EQ(g_players[0].ffb.last_constant, 32767);
    EXPECT_EQ(g_players[0].ffb.playing, 1);

    pad_jogcon_motor_command[0] = 0x3; // a spring, 120 ms as well
    g_haptic.log.clear();
    update_controller_rumble();
    // Changing the mode reuses the effects already made: the constant force stops, then the spring
    // is updated and run.
    EXPECT_EQ(g_haptic.log, (std::vector<std::string>{"stop 0", "update 1 32767 120", "run 1"}));

    g_haptic.log.clear();
    psx_jogcon_ffb_set_player_enabled(0);
    // Switching off stops the device at once, without waiting for the next rumble step.
    EXPECT_EQ(g_haptic.log, (std::vector<std::string>{"stop all"}));
    EXPECT_EQ(g_players[0].ffb.playing, 0);
    EXPECT_EQ(g_players[0].ffb.last_spring, 0);

    // a replugged wheel gets its own attempt at the haptic device
    psx_jogcon_ffb_set_player_enabled(1);
    const int32_t first = g_players[0].instance_id;
    pads_.detach(first);
    close_player(g_players[0]);
    close_player(g_players[1]);
    pads_.attach();
    refresh_player_devices();
    sio_set_pad_type(0, 2, 0x80, 0x80, 0x80, 0x80);
    pad_jogcon_motor_command[0] = 0x1;
    pad_jogcon_motor_strength[0] = 0xF;
    g_haptic.log.clear();
    g_haptic.next_id = 0;
    update_controller_rumble();
    EXPECT_FALSE(g_haptic.log.empty());
    // The log was cleared after the new pad was taken up, so a creation as its first entry means
    // the device was opened afresh for it.
    EXPECT_EQ(g_haptic.log.front(), "new constant");
}

} // namespace
