// The host's side of the pads: what the setters start-up and netplay use
// leave the guest to poll, mouse motion over the quarter-second window,
// neutral answers for bad ports, and the stick conversion.
#include <gtest/gtest.h>

#include <vector>

#include "devices/pads/pad_port.h"
#include "psx_guest_clock.h"
#include "../sio/sio_script.h"

namespace {

using namespace siotest;
using Bytes = std::vector<uint8_t>;

// Builds a poll of len bytes: three fixed ones, then params, padded with zeros. In the reply, byte
// 1 is the pad's ID, the buttons start at byte 3 and the sticks at byte 5.
Bytes poll(uint32_t port, size_t len, const Bytes& params = {})
{
    Bytes script = {0x01, 0x42, 0x00};
    for (size_t i = 3; i < len; ++i) script.push_back(i - 3 < params.size() ? params[i - 3] : 0x00);
    return bytes_of(transact(port, script));
}

// Motion travels in the first two axis bytes as two's complement, so -3 is stored as 0xFD. Type 4
// marks the sample as a mouse.
PsxNetPad mouse_sample(int8_t dx, int8_t dy, uint16_t buttons = 0xFFFF)
{
    return PsxNetPad{buttons, {(uint8_t)dx, (uint8_t)dy, 0x80, 0x80}, 4, 1};
}

// Plugs in both ports and remembers the guest clock, which some tests move forward. TearDown puts
// it back so that later tests do not start with a shifted clock.
class PadService : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        sio_set_pad_connected(0, 1);
        sio_set_pad_connected(1, 1);
        start_cycle_ = psx_cycle_count;
    }
    void TearDown() override { psx_cycle_count = start_cycle_; }
    uint64_t start_cycle_ = 0;
};

TEST_F(PadService, ImmediateSettersReachTheNextPoll)
{
    sio_request_pad_type(1, 3); // cancelled by the immediate change below
    // The setter takes the left stick first, but the reply sends the right one first: 0x30, 0x40,
    // then 0x10, 0x20. Buttons go out low byte first, so 0xBFFE is read as 0xFE, 0xBF.
    sio_set_pad_analog(1, 1, 0x10, 0x20, 0x30, 0x40);
    sio_set_pad_state_slot(1, 0xBFFE);
    EXPECT_EQ(poll(1, 9), (Bytes{0xFF, 0x73, 0x5A, 0xFE, 0xBF, 0x30, 0x40, 0x10, 0x20}));

    // For a NeGcon the first axis is the twist. It follows the buttons in the reply, ahead of the
    // three values set in the next line.
    sio_set_pad_type(0, 3, 0x55, 0x80, 0x80, 0x80);
    sio_set_pad_negcon(0, 0x01, 0x02, 0x03);
    sio_set_pad_state(0xFFF7);
    EXPECT_EQ(poll(0, 9), (Bytes{0xFF, 0x23, 0x5A, 0xF7, 0xFF, 0x55, 0x01, 0x02, 0x03}));
    EXPECT_EQ(sio_get_pad_buttons(), 0xFFF7u);

    // Sticks and NeGcon values are stored separately, so this change must leave the 1, 2, 3 set
    // above intact.
    sio_set_pad_sticks(0, 1, 2, 3, 4);
    uint8_t sticks[4];
    sio_get_pad_sticks(0, sticks);
    EXPECT_EQ(Bytes(sticks, sticks + 4), (Bytes{1, 2, 3, 4}));
    uint8_t negcon[3];
    sio_get_pad_negcon(0, negcon);
    EXPECT_EQ(Bytes(negcon, negcon + 3), (Bytes{1, 2, 3}));

    sio_set_pad_type(0, 9, 0x80, 0x80, 0x80, 0x80);
    EXPECT_EQ(sio_get_pad_analog(0), 0) << "types above 4 are the digital pad";
    // Type 2 overrides this setting. The request to enter configuration is still answered with ID
    // 0xE3, and the 0xF3 in the next poll shows that the mode was entered.
    sio_set_pad_config_capable(0, 0);
    sio_set_pad_type(0, 2, 0x80, 0x80, 0x80, 0x80);
    EXPECT_EQ(transact(0, {0x01, 0x43, 0x00, 0x01, 0x00})[1].byte, 0xE3);
    EXPECT_EQ(poll(0, 3)[1], 0xF3) << "a JogCon always answers configuration commands";
}

TEST_F(PadService, LeavingTheMouseForDigitalDropsItsMotion)
{
    sio_set_pad_type(0, 4, 0x80, 0x80, 0x80, 0x80);
    sio_set_pad_mouse(0, 50, -20, 0xFBFF);
    int32_t dx = 0, dy = 0;
    sio_get_pad_mouse(0, &dx, &dy);
    EXPECT_EQ(dx, 50);
    EXPECT_EQ(dy, -20);
    // An analog flag of 0 makes the port a digital pad, and the motion collected for the mouse
    // must go with the old type.
    sio_set_pad_analog(0, 0, 0x80, 0x80, 0x80, 0x80);
    sio_get_pad_mouse(0, &dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    sio_set_pad_mouse(0, 50, 50, 0xFFFF);
    sio_get_pad_mouse(0, &dx, nullptr);
    EXPECT_EQ(dx, 0) << "motion only reaches a mouse";
}

TEST_F(PadService, MouseMotionAccumulatesForAQuarterSecondAndClamps)
{
    sio_set_pad_type(0, 4, 0x80, 0x80, 0x80, 0x80);
    const uint64_t quarter = PSX_CYCLES_PER_SECOND / 4;
    psx_cycle_count += quarter; // away from the reference the type change left
    const PsxNetPad step = mouse_sample(40, -3);
    psx_pad_apply_to_sio(0, &step);
    // One cycle short of the window, so the second step adds to the first: 40 + 40 = 80 and -3 - 3
    // = -6.
    psx_cycle_count += quarter - 1;
    psx_pad_apply_to_sio(0, &step);
    int32_t dx = 0, dy = 0;
    sio_get_pad_mouse(0, &dx, &dy);
    EXPECT_EQ(dx, 80);
    EXPECT_EQ(dy, -6);
    psx_cycle_count += PSX_CYCLES_PER_SECOND;
    psx_pad_apply_to_sio(0, &step);
    sio_get_pad_mouse(0, &dx, &dy);
    EXPECT_EQ(dx, 40) << "unpolled motion older than a quarter second is dropped";
    EXPECT_EQ(dy, -3);

    // The limits are not symmetric: 5000 is cut to 3810 and -5000 to -3840. The last two cases sit
    // on the upper limit and one step below the lower one.
    struct Case {
        int32_t motion, stored;
    } cases[] = {{5000, 3810}, {-5000, -3840}, {3810, 3810}, {-3841, -3840}};
    for (const Case& c : cases) {
        // Moves past the window before each case, so the stored value comes from a single motion
        // and not from a sum with the previous one.
        psx_cycle_count += PSX_CYCLES_PER_SECOND;
        sio_set_pad_mouse(0, c.motion, c.motion, 0xFFFF);
        sio_get_pad_mouse(0, &dx, &dy);
        EXPECT_EQ(dx, c.stored) << c.motion;
        EXPECT_EQ(dy, c.stored) << c.motion;
    }
}

TEST_F(PadService, UnpluggingClearsTheMotorLevels)
{
    sio_set_pad_analog(0, 1, 0x80, 0x80, 0x80, 0x80);
    // The motors must be mapped before a poll can drive them: enter configuration, assign the
    // small and the large motor to the two parameter bytes with 0x4D, then leave it again. The
    // poll after that carries the levels 0x01 and 0xC0.
    transact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    transact(0, {0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
    transact(0, {0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    poll(0, 9, {0x01, 0xC0});
    uint8_t small_motor = 0, large_motor = 0;
    sio_get_pad_rumble(0, &small_motor, &large_motor);
    EXPECT_EQ(small_motor, 0x01);
    EXPECT_EQ(large_motor, 0xC0);
    sio_set_pad_connected(0, 0);
    sio_get_pad_rumble(0, &small_motor, &large_motor);
    EXPECT_EQ(small_motor, 0);
    EXPECT_EQ(large_motor, 0);
    // Plugging in again separates cleared levels from hidden ones, since hidden levels would come
    // back here.
    sio_set_pad_connected(0, 1);
    sio_get_pad_rumble(0, &small_motor, &large_motor);
    EXPECT_EQ(large_motor, 0) << "unplugging cleared the levels, not only their report";
}

TEST_F(PadService, BadPortsReadNeutralAndChangeNothing)
{
    // Gives the valid port a recognisable value, so a write to port 2 that landed on port 1 would
    // show up below.
    sio_set_pad_state_slot(1, 0x1234);
    sio_set_pad_state_slot(2, 0x0000);
    sio_set_pad_sticks(2, 0, 0, 0, 0);
    sio_set_pad_type(2, 4, 0, 0, 0, 0);
    sio_set_pad_connected(2, 0);
    EXPECT_EQ(sio_get_pad_buttons_slot(1), 0x1234u);
    EXPECT_EQ(sio_get_pad_connected(1), 1);
    // A bad port returns all 32 bits set, in which the low 16 read as no button pressed.
    EXPECT_EQ(sio_get_pad_buttons_slot(2), 0xFFFFFFFFu);
    EXPECT_EQ(sio_get_pad_analog(2), 0);
    EXPECT_EQ(sio_get_pad_mode_locked(2), 0);
    uint8_t sticks[4] = {};
    sio_get_pad_sticks(2, sticks);
    EXPECT_EQ(Bytes(sticks, sticks + 4), (Bytes{0x80, 0x80, 0x80, 0x80}));
    // Filled with 9 beforehand, so the zeros prove that the getter writes its output for a bad
    // port too.
    uint8_t negcon[3] = {9, 9, 9};
    sio_get_pad_negcon(2, negcon);
    EXPECT_EQ(Bytes(negcon, negcon + 3), (Bytes{0, 0, 0}));
    int32_t dx = 7;
    sio_get_pad_mouse(2, &dx, nullptr);
    EXPECT_EQ(dx, 0);
}

TEST_F(PadService, NetplayCanonicalStateIsTheSameWhateverCameBefore)
{
    // leave port 0 locked in analog mode mid-exchange and port 1 a mouse, unplugged
    sio_set_pad_analog(0, 1, 0x10, 0x10, 0x10, 0x10);
    transact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    // Selects analog mode and locks it, which works between the enter and leave commands around
    // it. The canonical state has to undo both.
    transact(0, {0x01, 0x44, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00});
    transact(0, {0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    sio_set_pad_state(0x0000);
    sio_request_pad_type(0, 3);
    sio_set_pad_type(1, 4, 0x80, 0x80, 0x80, 0x80);
    sio_set_pad_connected(1, 0);
    // Starts a poll and leaves it after two bytes, so the reset happens while an exchange is still
    // open.
    select(0);
    send(0, 0x01);
    send(0, 0x42);

    sio_netplay_canonicalize_session_pads();
    deselect();
    for (uint32_t port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        EXPECT_EQ(sio_get_pad_connected(port), 1);
        EXPECT_EQ(sio_get_pad_analog(port), 0);
        EXPECT_EQ(sio_get_pad_mode_locked(port), 0);
        // ID 0x41 is the digital pad, and both button bytes are neutral although the state was set
        // to 0x0000 before.
        EXPECT_EQ(poll(port, 5), (Bytes{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
        EXPECT_EQ(poll(port, 3)[1], 0x41) << "no type request was left pending";
        EXPECT_EQ(transact(port, {0x01, 0x43, 0x00, 0x01, 0x00})[1].byte, 0x41)
            << "configuration is supported";
    }
}

TEST_F(PadService, MultitapInterfaceAnswersNone)
{
    // Both setters are accepted without effect, so their getters stay at 0. The analog option
    // below is stored, with a non-zero value such as 7 read back as 1.
    sio_set_multitap(1);
    sio_set_multitap_port(1);
    EXPECT_EQ(sio_get_multitap(), 0);
    EXPECT_EQ(sio_get_multitap_port(), 0);
    EXPECT_EQ(sio_pad_on_multitap(0), 0);
    EXPECT_EQ(sio_set_multitap_analog(7), 1);
    EXPECT_EQ(sio_get_multitap_analog(), 1);
    EXPECT_EQ(sio_set_multitap_analog(0), 0);
    EXPECT_EQ(sio_get_multitap_analog(), 0);
}

TEST(PadStick, SdlAxesBecomeAnalogBytes)
{
    // The expected bytes match (value + 32768) / 256 rounded down, after the deadzone is applied.
    // For 1000 that is 33768 / 256 = 131, or 0x83, and the lift to 16384 gives 49152 / 256 = 192,
    // or 0xC0.
    struct Case {
        int16_t x, y;
        int32_t deadzone, anti;
        uint8_t bx, by;
    } cases[] = {
        {32767, 0, 8000, 0, 0xFF, 0x80},
        {7000, 0, 8000, 0, 0x80, 0x80},       // inside the radial deadzone
        {5656, 5656, 8000, 0, 0x80, 0x80},    // length 7999: still inside
        {-32768, 0, 0, 0, 0x00, 0x80},        // the length is capped at full deflection
        {0, 32767, 40000, 0, 0x80, 0x80},     // a deadzone of the whole range
        {8001, 0, 8000, 16384, 0xC0, 0x80},   // just outside: lifted to the anti-deadzone
        {1000, 0, -5, 0, 0x83, 0x80},         // a negative deadzone counts as none
        {23170, -23170, 0, 0, 0xDA, 0x25},    // the direction is kept
    };
    for (const Case& c : cases) {
        uint8_t bx = 0, by = 0;
        psx_stick_to_dualshock(c.x, c.y, c.deadzone, c.anti, &bx, &by);
        EXPECT_EQ(bx, c.bx) << c.x << "," << c.y << " dz " << c.deadzone;
        EXPECT_EQ(by, c.by) << c.x << "," << c.y << " dz " << c.deadzone;
    }
}

}  // namespace
