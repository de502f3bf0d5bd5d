// Frame input on a neighbour row of fake pads: rumble sends (re-sent while
// on, one stop on the way to zero, nothing while off), the mod rumble
// request, the latched player-1 button claim, a detached gamepad re-sought
// in the same frame, and the fast-forward pad toggle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input/host_pad_neighbours.h"
#include "host/input/host_port_neighbours.h"
#include "host/input/frame_input.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_rewind_neighbours.h"

namespace {

// Runs the per-frame input calls on one thread against replaceable rows of callbacks and reads
// back what those callbacks recorded. The captureless lambdas hold no state, so what they answer
// and what they note down sits in the global g_pads. SetUp copies the neutral rows, overrides the
// entries needed here and installs the fixture's own copies by pointer. A test can therefore swap
// an entry later and the next frame call uses it. Results are read from g_pads or from globals
// such as g_p1_claimed_buttons and g_manual_turbo_latched.
struct Pads {
    uint8_t small = 0, large = 0;
    std::vector<std::vector<uint32_t>> sends; // low, high, ms
    uint32_t buttons = 0;
    int open = 1, connected = 1, kind = 2;
    int refreshes = 0;
    // Indexed by shortcut number: the tests below use 2 for the fast-forward hotkey and 3 for the
    // fast-forward toggle.
    int hotkey_down[4] = {0, 0, 0, 0};
};
Pads g_pads;

class FrameInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // g_pads outlives the fixture, so without this the sends and refreshes of one test would
        // count in the next.
        g_pads = Pads{};
        pads_ = *host_pad_neighbours_neutral();
        port_ = *host_port_neighbours_neutral();
        // Port 1 reads as still, so a non-zero strength can only come from what a test put into
        // g_pads.
        port_.sio_get_pad_rumble = [](int port, uint8_t* s, uint8_t* l) -> uint8_t {
            *s = port == 0 ? g_pads.small : 0;
            *l = port == 0 ? g_pads.large : 0;
            return *l;
        };
        pads_.player_gamepad_open = [](int p) { return p == 0 ? g_pads.open : 0; };
        pads_.player_gamepad_connected = [](int) { return g_pads.connected; };
        pads_.player_device_kind = [](int p) { return p == 0 ? g_pads.kind : 0; };
        pads_.player_gamepad_buttons = [](int) { return g_pads.buttons; };
        pads_.player_gamepad_rumble = [](int p, uint16_t low, uint16_t high, uint32_t ms) {
            if (p == 0) g_pads.sends.push_back({low, high, ms});
            return 0;
        };
        pads_.refresh_player_devices = [] { ++g_pads.refreshes; };
        // The mask keeps the index inside the four entries whatever shortcut number is asked for.
        pads_.hotkey_shortcut_down = [](int which, int) { return g_pads.hotkey_down[which & 3]; };
        host_pad_neighbours_set(&pads_);
        host_port_neighbours_set(&port_);
        rewind_ = *host_rewind_neighbours_neutral();
        host_rewind_neighbours_set(&rewind_);
        // Rumble and shortcut state carries over from frame to frame; the first step of the rumble
        // table, for one, counts on starting fresh.
        frame_input_reset();
        g_direct_shortcut_allowed = 0;
        g_manual_turbo_latched = 0;
        g_fast_forward_toggle_mode = 0;
    }
    void TearDown() override
    {
        // The installed rows are members of this fixture and die with it, so they have to be taken
        // out before it is destroyed.
        host_pad_neighbours_reset();
        host_port_neighbours_reset();
        host_rewind_neighbours_reset();
        g_direct_shortcut_allowed = 0;
        g_hotkey_pad_fast_forward_toggle = 0;
        g_manual_turbo_latched = 0;
    }
    HostPadNeighbours pads_;
    HostPortNeighbours port_;
    HostRewindNeighbours rewind_;
};

TEST_F(FrameInputTest, RumbleIsResentWhileOnAndStoppedOnce)
{
    struct Step {
        uint8_t small, large;
        size_t sends; // sends after this frame
    };
    // The counts are cumulative over the whole run, so the rows depend on their order.
    const Step steps[] = {
        {0, 0, 1},   // the first frame sends a stop
        {0, 0, 1},   // zero after zero: nothing
        {1, 200, 2}, // a change
        {1, 200, 3}, // the same non-zero value keeps the effect alive
        {0, 0, 4},   // one stop
        {0, 0, 4},
    };
    for (const Step& s : steps) {
        g_pads.small = s.small;
        g_pads.large = s.large;
        update_controller_rumble();
        ASSERT_EQ(g_pads.sends.size(), s.sends) << int(s.small) << "/" << int(s.large);
    }
    // Index 0 is the opening stop, 1 the change, 2 the re-send and 3 the closing stop. Multiplying
    // by 257 spreads a byte over 16 bits: 200 becomes 51400 and 255 would become 65535. The small
    // motor is on or off, so 1 becomes 0xFFFF.
    EXPECT_EQ(g_pads.sends[2], (std::vector<uint32_t>{200u * 257u, 0xFFFFu, 100u}));
    EXPECT_EQ(g_pads.sends[3], (std::vector<uint32_t>{0u, 0u, 0u})) << "a stop lasts 0 ms";
}

TEST_F(FrameInputTest, RecentModRumbleRequestRaisesTheMotors)
{
    g_pads.large = 10;
    update_controller_rumble();
    // The request is stamped with the current frame count. Its 120 beats the game's 10 on the
    // large motor, and it turns on the small motor the game left at 0.
    g_mod_rumble[0] = HostModRumble{1, 120, 1, g_rumble_vblank};
    update_controller_rumble();
    EXPECT_EQ(g_pads.sends.back(), (std::vector<uint32_t>{120u * 257u, 0xFFFFu, 100u}));
    // Nothing but these calls runs here, so they are what ages the request until the game's own 10
    // is sent again.
    for (int i = 0; i < 7; ++i) update_controller_rumble();
    EXPECT_EQ(g_pads.sends.back()[0], 10u * 257u) << "a request older than 7 frames is ignored";
}

TEST_F(FrameInputTest, ARefusedRumbleIsReportedOncePerGamepad)
{
    // Static, so that the captureless lambda can read it and the test can still change it between
    // frames.
    static int32_t instance = 3;
    pads_.player_gamepad_instance = [](int) { return instance; };
    pads_.player_gamepad_rumble = [](int, uint16_t, uint16_t, uint32_t) { return -1; };
    g_pads.large = 50;
    auto frame_messages = [] {
        ::testing::internal::CaptureStderr();
        update_controller_rumble();
        return ::testing::internal::GetCapturedStderr().find("rejected rumble") != std::string::npos;
    };
    EXPECT_TRUE(frame_messages());
    EXPECT_FALSE(frame_messages()) << "the same gamepad: no second report";
    // The report is tied to the instance id and not to the port, so a new id on the same port is
    // reported again.
    instance = 4; // replugged
    EXPECT_TRUE(frame_messages());
}

TEST_F(FrameInputTest, DirectShortcutStaysClaimedUntilReleased)
{
    // A pad hotkey is stored as 1000 plus a mask with one bit per button.
    g_hotkey_pad_save_state_menu = 1000 + (1 << PAD_RIGHT_SHOULDER);
    // Bit 1 permits the save-state menu shortcut; the rewind test below uses bit 0 for its own.
    g_direct_shortcut_allowed = 1 << 1;
    g_pads.buttons = PAD_BIT(PAD_RIGHT_SHOULDER) | PAD_BIT(PAD_SOUTH);
    frame_input_claim_buttons();
    EXPECT_EQ(g_p1_claimed_buttons, PAD_BIT(PAD_RIGHT_SHOULDER)) << "only the hotkey's button is hidden";
    // Permission is withdrawn in mid-press. Dropping the claim now would show the game a button
    // press that began as a shortcut.
    g_direct_shortcut_allowed = 0;
    frame_input_claim_buttons();
    EXPECT_EQ(g_p1_claimed_buttons, PAD_BIT(PAD_RIGHT_SHOULDER)) << "still held: still hidden";
    g_pads.buttons = 0;
    frame_input_claim_buttons();
    EXPECT_EQ(g_p1_claimed_buttons, 0u);
    // Neither SetUp nor TearDown touches this hotkey, so the test sets it itself for those that
    // follow.
    g_hotkey_pad_save_state_menu = 2040;
}

TEST_F(FrameInputTest, RewindShortcutIsClaimedOnlyWhileRewindIsAvailable)
{
    g_hotkey_pad_rewind = 1000 + (1 << PAD_NORTH);
    g_direct_shortcut_allowed = 1 << 0;
    // No button is down in this test, so the claim expected further on comes from permission and
    // availability, ahead of any press.
    g_pads.buttons = 0;
    frame_input_claim_buttons();
    EXPECT_EQ(g_p1_claimed_buttons, 0u) << "rewind is off";
    rewind_.rewind_enabled = [] { return 1; };
    frame_input_claim_buttons();
    EXPECT_EQ(g_p1_claimed_buttons, PAD_BIT(PAD_NORTH));
    g_hotkey_pad_rewind = 1272;
}

TEST_F(FrameInputTest, DetachedGamepadIsSoughtInTheSameFrame)
{
    // The port still has its gamepad open but it no longer answers as connected, which triggers a
    // refresh without any wait.
    g_pads.connected = 0;
    recover_disconnected_controllers();
    EXPECT_EQ(g_pads.refreshes, 1);
    g_pads.open = 0;
    recover_disconnected_controllers();
    EXPECT_EQ(g_pads.refreshes, 1) << "a missing pad waits 500 ms after the last try";
}

TEST_F(FrameInputTest, FastForwardPadToggleFlipsOnItsRisingEdge)
{
    g_hotkey_pad_fast_forward_toggle = 1000 + (1 << PAD_NORTH);
    g_pads.hotkey_down[3] = 1;
    fast_forward_toggle_poll_buttons();
    EXPECT_EQ(g_manual_turbo_latched, 1);
    fast_forward_toggle_poll_buttons();
    EXPECT_EQ(g_manual_turbo_latched, 1) << "held: no second flip";
    EXPECT_EQ(frame_input_manual_fast_forward(), 1);
    // The release flips nothing by itself but arms the next edge, so the lock goes from 1 to 0 on
    // the second press.
    g_pads.hotkey_down[3] = 0;
    fast_forward_toggle_poll_buttons();
    g_pads.hotkey_down[3] = 1;
    fast_forward_toggle_poll_buttons();
    EXPECT_EQ(g_manual_turbo_latched, 0);

    g_pads.hotkey_down[3] = 0;
    g_pads.hotkey_down[2] = 1; // the fast-forward hotkey held
    EXPECT_EQ(frame_input_manual_fast_forward(), 1) << "held fast forward outside toggle mode";
    g_fast_forward_toggle_mode = 1;
    EXPECT_EQ(frame_input_manual_fast_forward(), 0) << "in toggle mode only the lock counts";
    // This is the first poll to see shortcut 2 down, so it counts as a rising edge and takes the
    // lock from 0 to 1.
    fast_forward_toggle_poll_buttons();
    EXPECT_EQ(g_manual_turbo_latched, 1) << "a primary press flips the lock in toggle mode";
}

}  // namespace
