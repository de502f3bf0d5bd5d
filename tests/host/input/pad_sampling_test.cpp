// Per-frame sampling on virtual SDL gamepads: buttons, triggers and sticks
// become the port's PsxNetPad (analog and digital styles, remapped stick
// directions, claimed buttons), presentation policies and mod sources, the
// input guard and UI capture, the self-check override, and the environment
// switches (in fresh processes, since they are read once).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/switches.h"
#include "host/input/host_input_fixture.h"
#include "host/input/host_input_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/input/pad_policy.h"
#include "platform/psx_sdl_video.h"
#include "support/fresh_process.h"

namespace {

using namespace hostinput;

// Sets inputs on virtual SDL gamepads, runs sampling passes, and compares the resulting PsxNetPad
// or SIO slot with exact values. A typical case attaches a pad, binds it with gamepad_port, sets
// inputs and calls sampled. Inputs stay held until changed, so later expectations in a test build
// on earlier ones. Button words are active low: 0xFFFF means nothing held, and a press clears its
// bit. The policy callback talks to the tests through two globals: the answer is set before a
// sample and the query read after it. The enumerators are SDL button numbers, used both to press
// buttons and to build masks.
enum { A = 0, BTN_B = 1, BACK = 4, LEFTSTICK = 7, LB = 9, DPLEFT = 13 };

PsxNetPad pad(uint16_t buttons, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, uint8_t type)
{
    // Axes go in as left X, left Y, right X, right Y. The trailing 1 is the valid flag, so a
    // sample from an unplugged port cannot match.
    return PsxNetPad{buttons, {lx, ly, rx, ry}, type, 1};
}

::testing::AssertionResult same(const PsxNetPad& got, const PsxNetPad& want)
{
    // Compares the whole struct, valid flag included. The message prints that flag only for the
    // sample because pad fixes the wanted one at 1.
    if (!memcmp(&got, &want, sizeof got)) return ::testing::AssertionSuccess();
    char text[160];
    snprintf(text, sizeof text, "got %04X %02X %02X %02X %02X type %u valid %u, want %04X %02X %02X %02X %02X type %u",
             got.buttons, got.axes[0], got.axes[1], got.axes[2], got.axes[3], got.type, got.valid, want.buttons,
             want.axes[0], want.axes[1], want.axes[2], want.axes[3], want.type);
    return ::testing::AssertionFailure() << text;
}

// The policy's answer and the last query it saw.
uint32_t g_policy_answer;
VUDIvoControllerPolicyQuery g_policy_query;
uint32_t policy(const VUDIvoControllerPolicyQuery* q)
{
    // Keeps a copy so the test can inspect the query after sampling has returned.
    g_policy_query = *q;
    return g_policy_answer;
}

class SamplingTest : public HostInputTest {};

TEST_F(SamplingTest, GamepadButtonsTriggersAndSticksReachThePort)
{
    const int32_t id = pads_.attach();
    gamepad_port(0, 1);
    pads_.button(id, A, true);
    pads_.axis(id, HOST_AXIS_LT, 32767);
    pads_.axis(id, HOST_AXIS_LEFTX, 32767);
    pads_.axis(id, HOST_AXIS_RIGHTY, -32768);
    // Full left trigger clears the L2 bit, stick X at 32767 becomes 0xFF, right Y at -32768
    // becomes 0x00, and the untouched axes stay at the centre value 0x80.
    EXPECT_TRUE(same(sampled(0), pad(0xFFFF & ~kCross & ~kL2, 0xFF, 0x80, 0x80, 0x00, 1)));
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFFu & ~kCross & ~kL2);

    // Without this the button, trigger and right stick set above would still be held in the next
    // sample.
    pads_.release_all(id);
    pads_.axis(id, HOST_AXIS_LEFTX, 2000); // inside the dead zone
    EXPECT_TRUE(same(sampled(0), pad(0xFFFF, 0x80, 0x80, 0x80, 0x80, 1)));
}

TEST_F(SamplingTest, ADigitalPortDrivesTheDpadWithTheLeftStickUnlessAPolicyPresentsAnalog)
{
    const int32_t id = pads_.attach();
    gamepad_port(0, 2);
    pads_.axis(id, HOST_AXIS_LEFTX, -30000);
    pads_.axis(id, HOST_AXIS_LT, 20000);
    // In digital style the stick's -30000 shows up as d-pad left while all four axis bytes stay
    // centred, and a trigger at 20000 already counts as pressed.
    EXPECT_TRUE(same(sampled(0), pad(0xFFFF & ~kLeft & ~kL2, 0x80, 0x80, 0x80, 0x80, 0)));

    g_policy_answer = 1;
    ASSERT_EQ(psx_mod_set_controller_presentation_policy(0, policy, 2, 1), 1);
    const PsxNetPad p = sampled(0);
    EXPECT_EQ(p.buttons, 0xFFFF & ~kL2) << "the analog style leaves the stick off the d-pad";
    EXPECT_EQ(p.type, 1);
    // The stick is near full left but short of it, so the test bounds the byte instead of fixing
    // the exact scaling.
    EXPECT_LT(p.axes[0], 0x10);
    EXPECT_EQ(g_policy_query.struct_size, 48u);
    // Registration counts ports from 0 but the query counts players from 1, so port 0 is reported
    // as player 1.
    EXPECT_EQ(g_policy_query.player, 1u);
    EXPECT_EQ(g_policy_query.base_mode, 2u);
    EXPECT_EQ(g_policy_query.stick_active, 1u);
    EXPECT_EQ(g_policy_query.dpad_active, 0u);
    // The query shows the buttons without the stick folded in: left is not pressed here, although
    // the base mode is digital and the stick is held left.
    EXPECT_EQ(g_policy_query.buttons, 0xFFFFu & ~kL2);

    g_policy_answer = 7; // refused: the base mode stays
    EXPECT_EQ(sampled(0).type, 0);
}

TEST_F(SamplingTest, RemappedStickDirectionsActDigitally)
{
    const int32_t id = pads_.attach();
    gamepad_port(0, 1);
    // Makes the physical d-pad left button the source for the left stick's left direction, in
    // place of the stick axis.
    apply_sources_to_map("ls_left", "dpleft");
    pads_.axis(id, HOST_AXIS_LEFTX, -32768);
    EXPECT_EQ(sampled(0).axes[0], 0x80) << "the stick no longer drives X";
    pads_.button(id, DPLEFT, true);
    const PsxNetPad p = sampled(0);
    EXPECT_EQ(p.axes[0], 0x00);
    // The button now feeds two targets: it pushes X to 0x00 and still presses d-pad left.
    EXPECT_EQ(p.buttons, 0xFFFF & ~kLeft);
    // One held button now drives both opposite directions, which forces the conflict.
    apply_sources_to_map("ls_right", "dpleft");
    EXPECT_EQ(sampled(0).axes[0], 0xFF) << "right wins over left";
}

TEST_F(SamplingTest, ClaimedButtonsStayOffPortOneOnly)
{
    const int32_t a = pads_.attach();
    const int32_t b = pads_.attach();
    gamepad_port(0, 1);
    gamepad_port(1, 1);
    pads_.button(a, A, true);
    pads_.button(b, A, true);
    // The mask has one bit per SDL button; A is 0, so this is 0x1. Both pads hold A, so a claim
    // that reached the second port would show in p1.
    g_p1_claimed_buttons = 1u << A;
    // Both ports must come from the same pass, so the test refreshes SDL and samples directly,
    // then reads each slot.
    psxtest::VirtualPads::update();
    sample_pad_into_sio();
    PsxNetPad p0, p1;
    sio_pad_get_sample(0, &p0);
    sio_pad_get_sample(1, &p1);
    EXPECT_EQ(p0.buttons, 0xFFFF);
    EXPECT_EQ(p1.buttons, 0xFFFF & ~kCross);
}

TEST_F(SamplingTest, PortsWithoutADeviceYieldNothingAndSuppressionIsNeutral)
{
    const int32_t id = pads_.attach();
    gamepad_port(0, 1);
    PsxNetPad p;
    EXPECT_FALSE(capture_pad_slot_view(1, &p, false, false));

    pads_.button(id, A, true);
    // Suppression is not absence: the capture still succeeds and keeps type 1, so the port looks
    // plugged in with nothing pressed.
    ASSERT_TRUE(capture_pad_slot_view(0, &p, true, false));
    EXPECT_TRUE(same(p, pad(0xFFFF, 0x80, 0x80, 0x80, 0x80, 1)));

    // the save-state guard's minimum time: neutral with the button held
    const uint32_t now = (uint32_t)psx_sdl_get_ticks();
    // A full minute ahead keeps the minimum time from running out during a slow test.
    g_savestate_input_guard_min_until = now + 60000;
    g_savestate_input_guard_max_until = now + 120000;
    EXPECT_EQ(sampled(0).buttons, 0xFFFF);
    g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
    // A was never released, so cross returns as soon as the guard is cleared.
    EXPECT_EQ(sampled(0).buttons, 0xFFFF & ~kCross);

    // Static because the hook is a plain function pointer, so its lambda cannot capture a local.
    static int capture = 1;
    HostInputNeighbours row = *host_input_neighbours_neutral();
    row.ui_capture_active = [] { return capture; };
    host_input_neighbours_set(&row);
    EXPECT_TRUE(same(sampled(0), pad(0xFFFF, 0x80, 0x80, 0x80, 0x80, 1)));
    // Ends the registration before the local row goes out of scope, and keeps the capture out of
    // later tests.
    host_input_neighbours_set(nullptr);
}

TEST_F(SamplingTest, AModSourceMergesWithTheLocalPad)
{
    const int32_t id = pads_.attach();
    gamepad_port(0, 1);
    pads_.button(id, A, true);
    // The source presses circle while the local pad holds cross. The merged word has both bits
    // cleared, and the source's 0x10 replaces the centred local stick X.
    ASSERT_EQ(psx_mod_set_controller_source(0, [](VUDIvoControllerState* s) -> uint32_t {
                  s->buttons = 0xFFFF & ~kCircle;
                  s->lx = 0x10;
                  return 1;
              }),
              1);
    mod_controller_source_begin_frame();
    EXPECT_TRUE(same(sampled(0), pad(0xFFFF & ~kCross & ~kCircle, 0x10, 0x80, 0x80, 0x80, 1)));

    ASSERT_EQ(psx_mod_set_controller_source_connected(0, 0), 1);
    // The frame step runs again so that the next sample reflects the changed connection.
    mod_controller_source_begin_frame();
    const PsxNetPad p = sampled(0);
    // The source decides even though a local pad is still attached with A held.
    EXPECT_EQ(p.valid, 0);
    EXPECT_EQ(sio_get_pad_connected(0), 0) << "a disconnected source unplugs the port";
}

TEST_F(SamplingTest, HostExtrasShowTheTransformTheTriggers)
{
    const int32_t id = pads_.attach();
    gamepad_port(0, 1);
    pads_.axis(id, HOST_AXIS_LT, 32767);
    // The transform cannot capture, so it copies its input frame into this static for the checks
    // below.
    static VUDIvoPadFrame seen;
    static const VUDIvoPadTransform t = {24, 0x3, 1, 0, [](const VUDIvoPadFrame* f, VUDIvoPadOutput*) -> uint32_t {
                                             seen = *f;
                                             return 0;
                                         }};
    ASSERT_EQ(psx_mod_set_pad_transform(0, &t), 1);
    // The returned sample is ignored; the call is made to run the transform.
    sampled(0);
    EXPECT_EQ(seen.flags, 0x7u);
    EXPECT_EQ(seen.trigger_left, 255u);
    EXPECT_EQ(seen.trigger_right, 0u);
}

TEST_F(SamplingTest, SelfCheckOverrideDrivesPortOne)
{
    gamepad_port(0, 1);
    apply_input_override_to_sio(0xFFFF & ~0x0040 & ~0x0020); // down and right
    uint8_t sticks[4];
    sio_get_pad_sticks(0, sticks);
    // On this analog port the override's d-pad bits also push the left stick: right sends X to
    // 0xFF and down sends Y to 0xFF, while both button bits stay pressed.
    EXPECT_EQ(sticks[0], 0xFF);
    EXPECT_EQ(sticks[1], 0xFF);
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFFu & ~0x0060);

    g_policy_answer = 2;
    psx_mod_set_controller_presentation_policy(0, policy, 1, 0);
    // Bit 0x0010 is up, which would move Y off centre if the d-pad still drove the stick.
    apply_input_override_to_sio(0xFFFF & ~0x0010);
    sio_get_pad_sticks(0, sticks);
    EXPECT_EQ(sticks[1], 0x80) << "digital: the d-pad leaves the stick alone";
    EXPECT_EQ(g_policy_query.dpad_active, 1u);
}

TEST_F(SamplingTest, PolicyAndOverrideRegistrationChecks)
{
    EXPECT_EQ(psx_mod_set_controller_presentation_policy(2, policy, 1, 0), 0);
    EXPECT_EQ(psx_mod_set_controller_presentation_policy(0, nullptr, 1, 0), 0);
    EXPECT_EQ(psx_mod_set_controller_presentation_policy(0, policy, 3, 0), 0);
    // The three refusals above, for port, null callback and mode, must leave the slot empty.
    EXPECT_EQ(g_mod_controller_policy[0].fn, nullptr);
    EXPECT_EQ(psx_mod_set_controller_presentation_policy(1, policy, 2, 5), 1);
    // The flag is stored as 0 or 1, so the 5 passed in reads back as 1.
    EXPECT_EQ(g_mod_controller_policy[1].config_capable, 1);
    EXPECT_EQ(psx_mod_set_controller_mode_override(0, 0), 0);
    EXPECT_EQ(psx_mod_set_controller_mode_override(1, 2), 1);
    EXPECT_EQ(g_mod_controller_mode_override[1], 2);
    host_input_game_start_reset();
    EXPECT_EQ(g_mod_controller_policy[1].fn, nullptr);
    // No override is stored as -1, not 0.
    EXPECT_EQ(g_mod_controller_mode_override[1], -1);
}

TEST_F(SamplingTest, HoldPadsWinsAndDeveloperInputMergesEveryPad)
{
    // The list is hexadecimal in either letter case, one word per port. Port 1 is unplugged first
    // to show that holding it also connects it.
    EXPECT_IN_FRESH_PROCESS({
        psxtest::set_switch("PSX_HOLD_PADS", "FFFF,fff7");
        sio_set_pad_connected(1, 0);
        env_pad_hold_apply();
        EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFFu);
        EXPECT_EQ(sio_get_pad_connected(1), 1);
        EXPECT_EQ(sio_get_pad_buttons_slot(1), 0xFFF7u);
    });
    // The seeded 0x1234 differs from the neutral 0xFFFF, so a fallback to neutral would be
    // noticed.
    EXPECT_IN_FRESH_PROCESS({
        psxtest::set_switch("PSX_HOLD_PADS", "zz");
        sio_set_pad_state_slot(0, 0x1234);
        env_pad_hold_apply();
        EXPECT_EQ(sio_get_pad_buttons_slot(0), 0x1234u) << "a hold that does not parse holds nothing";
    });
    // The switch accepts surrounding spaces and mixed case. Cross comes from one pad, circle and
    // the stick from the other, without either being bound to a port.
    EXPECT_IN_FRESH_PROCESS({
        psxtest::set_switch("PSX_DEV_INPUT", " On ");
        ASSERT_TRUE(dev_any_input_enabled());
        const int32_t a = pads_.attach("Pad A");
        const int32_t b = pads_.attach("Pad B");
        pads_.button(a, A, true);
        pads_.button(b, BTN_B, true);
        pads_.axis(b, HOST_AXIS_LEFTX, 32767);
        const PsxNetPad p = sampled(0); // port 1 has no device of its own
        EXPECT_EQ(p.buttons, 0xFFFF & ~kCross & ~kCircle);
        EXPECT_EQ(p.axes[0], 0xFF);
        EXPECT_EQ(p.type, 1);
    });
}

} // namespace
