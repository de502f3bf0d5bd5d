// Pad protocol byte scripts: a poll of every controller type, configuration
// mode and its commands, analog switching and lock, the legacy flag, motor
// bytes, mouse motion and the JogCon's dial and motor.
#include <gtest/gtest.h>

#include <vector>

#include "devices/pads/pad_port.h"
#include "sio_script.h"

namespace {

using namespace siotest;
using Bytes = std::vector<uint8_t>;

// Buttons are active low, so 0xFFFF means nothing pressed, and 0x80 is a centred axis. The loop
// reads four axes, so a caller's list must hold at least that many.
PsxNetPad sample(uint16_t buttons, uint8_t type, Bytes axes = {0x80, 0x80, 0x80, 0x80})
{
    PsxNetPad p{};
    p.buttons = buttons;
    for (int i = 0; i < 4; ++i) p.axes[i] = axes[i];
    p.type = type;
    p.valid = 1;
    return p;
}

// 01 42 00, then the parameter bytes (motor levels), zeros up to `len` bytes.
Bytes poll(uint32_t port, size_t len, const Bytes& params = {})
{
    Bytes script = {0x01, 0x42, 0x00};
    // poll(0, 9, {0x40, 0xC0}) sends 01 42 00 40 C0 00 00 00 00. The three header bytes go out
    // even when len is smaller.
    for (size_t i = 3; i < len; ++i) script.push_back(i - 3 < params.size() ? params[i - 3] : 0x00);
    return bytes_of(transact(port, script));
}

// Port 0 starts connected. A sample's type is only a request that the pad takes up at the next
// address byte, so tests send at least one byte before they look at the type.
class SioPad : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        sio_set_pad_connected(0, 1);
    }
    void apply(const PsxNetPad& p, uint32_t port = 0) { psx_pad_apply_to_sio(port, &p); }
    // Enters configuration mode with 01 43 00 01.
    void enter_config() { transact(0, {0x01, 0x43, 0x00, 0x01, 0x00}); }
    // Nine bytes, because in configuration mode the pad answers with a full nine-byte reply
    // whatever its type.
    void leave_config() { transact(0, {0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}); }
    // What a program does to a DualShock: 0x44 with analog (1) or digital (0), unlocked.
    void program_sets_mode(uint8_t analog)
    {
        // 0x44 is answered only in configuration mode, so the mode must be entered first, and left
        // again so that later polls show the normal ID and not 0xF3.
        enter_config();
        transact(0, {0x01, 0x44, 0x00, analog, 0x02, 0, 0, 0, 0});
        leave_config();
    }
    // Runs a single command and returns the whole reply with its FF F3 5A header. It does not
    // enter configuration mode; the caller must have done so unless the legacy flag is set.
    Bytes config(uint8_t cmd, uint8_t param = 0x00)
    {
        return bytes_of(transact(0, {0x01, cmd, 0x00, param, 0x00, 0x00, 0x00, 0x00, 0x00}));
    }
};

TEST_F(SioPad, PollOfEachControllerType)
{
    struct Case {
        const char* name;
        PsxNetPad sample;
        Bytes script, reply;
    };
    // The button word goes out low byte first: 0xFA5F becomes 5F FA. The analog pad sends axes 2
    // and 3 before 0 and 1. The JogCon sends its dial as a signed offset from 0x80, so 0x90 gives
    // 10 00, followed by the direction 0x01. The NeGcon sends axes 0, 2, 3, 1.
    const Case cases[] = {
        {"digital", sample(0xFA5F, 0), {0x01, 0x42, 0, 0, 0}, {0xFF, 0x41, 0x5A, 0x5F, 0xFA}},
        {"analog (its program switched it)",
         sample(0xEFF7, 1, {0x10, 0x20, 0x30, 0x40}),
         {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0},
         {0xFF, 0x73, 0x5A, 0xF7, 0xEF, 0x30, 0x40, 0x10, 0x20}},
        {"JogCon",
         sample(0xFFFE, 2, {0x90, 0x80, 0x80, 0x80}),
         {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0},
         {0xFF, 0xE3, 0x5A, 0xFE, 0xFF, 0x10, 0x00, 0x01, 0x00}},
        {"NeGcon",
         sample(0xFFF7, 3, {0x30, 0x11, 0x22, 0x33}),
         {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0},
         {0xFF, 0x23, 0x5A, 0xF7, 0xFF, 0x30, 0x22, 0x33, 0x11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the port so that the type and mode of one case cannot leak into the next; the pad
        // has to be connected again afterwards.
        sio_init();
        sio_set_pad_connected(0, 1);
        apply(c.sample); // the type request settles at the address byte
        // A DualShock would still answer as a digital pad here, so the analog case needs its
        // program to switch it.
        if (c.sample.type == 1) program_sets_mode(1);
        const auto r = transact(0, c.script);
        EXPECT_EQ(bytes_of(r), c.reply);
        expect_acked_but_last(r);
        EXPECT_EQ(sio_get_pad_analog(0), c.sample.type);
    }
}

TEST_F(SioPad, MousePollReportsButtonsAndMotionClampedPerPoll)
{
    apply(sample(0xFFFF, 4));
    transact(0, {0x01}); // settles the type: motion before that is not the mouse's
    ASSERT_EQ(sio_get_pad_analog(0), 4);
    // 300 units of X motion in three samples, left button (bit 10) held
    for (int i = 0; i < 3; ++i) apply(sample(0xFBFF, 4, {100, (uint8_t)-5, 0x80, 0x80}));
    auto r = transact(0, {0x01, 0x42, 0, 0, 0, 0, 0});
    // X adds up to 300 and is cut to 127, Y to 3 * -5 = -15. The high button byte 0xFB comes back
    // as 0xF8 because its two low bits read as zero; with the button released it is 0xFC.
    EXPECT_EQ(bytes_of(r), (Bytes{0xFF, 0x12, 0x5A, 0xFF, 0xF8, 127, (uint8_t)-15}));
    expect_acked_but_last(r);
    EXPECT_EQ(poll(0, 7)[5], 127) << "the rest is kept";
    // Buttons follow the newest sample while motion accumulates, so this sample with zero motion
    // releases the button and leaves the remaining X in place.
    apply(sample(0xFFFF, 4, {0, 0, 0x80, 0x80}));
    const Bytes last = poll(0, 7);
    EXPECT_EQ(last[4], 0xFC) << "released";
    EXPECT_EQ(last[5], 46) << "300 - 127 - 127";
    EXPECT_EQ(transact(0, {0x01, 0x43})[1].ack, false) << "a mouse answers only the read command";
}

TEST_F(SioPad, ADualShockStartsDigitalUntilItsProgramSwitchesIt)
{
    // the host's analog samples name a DualShock; its mode is its program's
    apply(sample(0xFFFE, 1, {0x10, 0x20, 0x30, 0x40}));
    // This poll also settles the DualShock type, and still the ID is 0x41 with two button bytes
    // and no axes.
    EXPECT_EQ(poll(0, 5), (Bytes{0xFF, 0x41, 0x5A, 0xFE, 0xFF})) << "digital: no sticks";
    program_sets_mode(1);
    apply(sample(0xFFFE, 1, {0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(poll(0, 9), (Bytes{0xFF, 0x73, 0x5A, 0xFE, 0xFF, 0x30, 0x40, 0x10, 0x20}));
    program_sets_mode(0);
    apply(sample(0xFFFE, 1, {0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(poll(0, 3)[1], 0x41) << "the host does not switch it back";
    // a mouse before it: the DualShock that replaces it starts digital too
    apply(sample(0xFFFF, 4));
    // The mouse has to be polled to replace the DualShock; without that the second request for
    // type 1 would not be a change of controller.
    EXPECT_EQ(poll(0, 3)[1], 0x12);
    apply(sample(0xFFFF, 1));
    EXPECT_EQ(poll(0, 3)[1], 0x41);
    EXPECT_EQ(sio_get_pad_analog(0), 0);
}

TEST_F(SioPad, ConfigurationModeSwitchesTheIdAndAnswersStatus)
{
    apply(sample(0xFFFF, 1, {0x01, 0x02, 0x03, 0x04}));
    program_sets_mode(1);
    const auto enter = transact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    // The exchange that enters configuration mode is still answered with the old ID 0x73; 0xF3
    // appears from the next one on. The parameter byte at index 3 is enough to switch, so five
    // bytes do even for an analog pad.
    EXPECT_EQ(bytes_of(enter), (Bytes{0xFF, 0x73, 0x5A, 0xFF, 0xFF}));
    const auto r = transact(0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0});
    // Only the ID changes in a configuration-mode poll; buttons and axes are reported as usual.
    EXPECT_EQ(bytes_of(r), (Bytes{0xFF, 0xF3, 0x5A, 0xFF, 0xFF, 0x03, 0x04, 0x01, 0x02}));
    expect_acked_but_last(r);
    // model DualShock, two modes, LED on in analog mode, two motors
    EXPECT_EQ(config(0x45), (Bytes{0xFF, 0xF3, 0x5A, 0x03, 0x02, 0x01, 0x02, 0x01, 0x00}));
    EXPECT_EQ(config(0x4F), (Bytes{0xFF, 0xF3, 0x5A, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes_of(transact(0, {0x01, 0x40, 0x00})), (Bytes{0xFF, 0xFF, 0xFF})) << "unknown command";
    leave_config();
    EXPECT_EQ(poll(0, 3)[1], 0x73);
    EXPECT_EQ(bytes_of(transact(0, {0x01, 0x45, 0x00})), (Bytes{0xFF, 0xFF, 0xFF}))
        << "status is a configuration-mode command";
}

// The parameter picks one of a command's answers, and one past the last gives six zeros, as 0x46
// with 2 does on a JogCon. In the 0x45 rows the third byte is the LED and the fourth the motor
// count, so the JogCon reports one motor where the pad reports two.
TEST_F(SioPad, ConfigurationQueriesWithTheirParameters)
{
    struct Case {
        uint8_t type, cmd, param;
        Bytes data; // the six bytes after F3 5A
    };
    const Case cases[] = {
        {0, 0x45, 0, {0x03, 0x02, 0x00, 0x02, 0x01, 0x00}}, // LED off: digital
        {1, 0x46, 0, {0x00, 0x00, 0x01, 0x02, 0x00, 0x0A}},
        {1, 0x46, 1, {0x00, 0x00, 0x01, 0x01, 0x01, 0x14}},
        {1, 0x47, 0, {0x00, 0x00, 0x02, 0x00, 0x01, 0x00}},
        {1, 0x47, 1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {1, 0x4C, 0, {0x00, 0x00, 0x00, 0x04, 0x00, 0x00}},
        {1, 0x4C, 1, {0x00, 0x00, 0x00, 0x07, 0x00, 0x00}},
        {2, 0x45, 0, {0x01, 0x02, 0x01, 0x01, 0x01, 0x00}},
        {2, 0x46, 0, {0x00, 0x00, 0x01, 0x02, 0x00, 0x0A}},
        {2, 0x46, 1, {0x00, 0x00, 0x01, 0x01, 0x01, 0x14}},
        {2, 0x46, 2, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {2, 0x47, 1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {2, 0x4C, 0, {0x00, 0x00, 0x00, 0x04, 0x00, 0x00}},
        {2, 0x4C, 1, {0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " command 0x" << std::hex << int(c.cmd)
                                        << " parameter " << int(c.param));
        // No case leaves configuration mode, so this reset is what takes the pad out of it before
        // the next one.
        sio_init();
        sio_set_pad_connected(0, 1);
        // Sets the type directly, without a sample and the address byte that would settle it.
        pad_commit_type(0, c.type);
        enter_config();
        const auto r = transact(0, {0x01, c.cmd, 0x00, c.param, 0, 0, 0, 0, 0});
        Bytes expect = {0xFF, 0xF3, 0x5A};
        expect.insert(expect.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(bytes_of(r), expect);
        expect_acked_but_last(r);
    }
}

// The lock is the fifth byte of 0x44: 0x03 locks and 0x02 unlocks. A locked pad ignores the host's
// wish to change between analog and digital, but a different controller such as the mouse still
// replaces it.
TEST_F(SioPad, SetAnalogModeLocksAndLockedPadKeepsItsType)
{
    sio_set_pad_config_capable(0, 1);
    enter_config();
    // Checks that 0x44 is answered in full; the exchange that follows is the one that sets the
    // lock.
    EXPECT_EQ(config(0x44, 0x01).size(), 9u);
    transact(0, {0x01, 0x44, 0x00, 0x01, 0x03, 0, 0, 0, 0}); // analog, locked
    EXPECT_EQ(sio_get_pad_analog(0), 1);
    leave_config();
    apply(sample(0xFFFF, 0)); // host asks for digital
    EXPECT_EQ(poll(0, 3)[1], 0x73) << "locked: the request stays pending";
    apply(sample(0xFFFF, 4)); // ... but a mouse is committed
    EXPECT_EQ(poll(0, 3)[1], 0x12);
    EXPECT_EQ(sio_get_pad_analog(0), 4);

    apply(sample(0xFFFF, 1));
    poll(0, 3);
    enter_config();
    transact(0, {0x01, 0x44, 0x00, 0x00, 0x02, 0, 0, 0, 0}); // digital, unlocked
    leave_config();
    EXPECT_EQ(poll(0, 3)[1], 0x41);
    apply(sample(0xFFFF, 7)); // unknown types ask for the digital pad
    EXPECT_EQ(poll(0, 3)[1], 0x41);
    apply(sample(0xFFFF, 3)); // unlocked: host requests apply again
    EXPECT_EQ(poll(0, 3)[1], 0x23);
}

// With the flag set, 0x43 gets a configuration-style reply of F3 5A and zeros, but the mode itself
// does not change, so the next poll still shows 0x73. Queries such as 0x45 are answered without
// entering the mode first.
TEST_F(SioPad, LegacyFlagAnswersConfigurationWithoutConfigurationMode)
{
    sio_set_legacy_cfg(1);
    EXPECT_EQ(sio_get_legacy_cfg(), 1);
    apply(sample(0xFFFF, 1)); // no 0x44 to switch it: the host's analog type holds

    const auto r = transact(0, {0x01, 0x43, 0x00, 0x01, 0, 0, 0, 0, 0});
    EXPECT_EQ(bytes_of(r), (Bytes{0xFF, 0xF3, 0x5A, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(poll(0, 3)[1], 0x73) << "the pad stays out of configuration mode";
    EXPECT_EQ(config(0x45), (Bytes{0xFF, 0xF3, 0x5A, 0x03, 0x02, 0x01, 0x02, 0x01, 0x00}));
    EXPECT_EQ(bytes_of(transact(0, {0x01, 0x44, 0x00})), (Bytes{0xFF, 0xFF, 0xFF})) << "0x44 is not answered";
    // every type gets the pad column, so a JogCon answers status like a pad
    pad_commit_type(0, 2);
    // In real configuration mode a JogCon answers 0x45 with 01 02 01 01 01 00; here it gives the
    // DualShock's bytes.
    EXPECT_EQ(config(0x45), (Bytes{0xFF, 0xF3, 0x5A, 0x03, 0x02, 0x01, 0x02, 0x01, 0x00}));
}

TEST_F(SioPad, RumbleMapRoutesTheBytesAfterTheReadCommandToTheMotors)
{
    apply(sample(0xFFFF, 1));
    poll(0, 3);
    enter_config();
    // Each map entry belongs to one byte after the read command: 0x00 routes it to the small
    // motor, 0x01 to the large one, and 0xFF to none. The reply shows the old map, so the same
    // command is sent twice to see the new one.
    EXPECT_EQ(bytes_of(transact(0, {0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF})),
              (Bytes{0xFF, 0xF3, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))
        << "the reply carries the map before the change";
    EXPECT_EQ(bytes_of(transact(0, {0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF})),
              (Bytes{0xFF, 0xF3, 0x5A, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}))
        << "new map in place";
    leave_config();
    uint8_t small = 0, large = 0;
    // Mapping alone moves nothing; the levels stay zero until a poll carries them.
    sio_get_pad_rumble(0, &small, &large);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(large, 0);
    // 0x40 sits at the position mapped to the small motor and 0xC0 at the one mapped to the large
    // motor.
    poll(0, 9, {0x40, 0xC0});
    sio_get_pad_rumble(0, &small, &large);
    EXPECT_EQ(small, 0x40);
    EXPECT_EQ(large, 0xC0);
    sio_set_pad_connected(0, 0);
    sio_get_pad_rumble(0, &small, &large);
    // The OR is zero only if both levels are.
    EXPECT_EQ(small | large, 0) << "unplugging stops the motors";
}

TEST_F(SioPad, JogconDialDirectionAndMotorByte)
{
    pad_commit_type(0, 2);
    enter_config();
    // Maps just the first byte after the read command, which on a JogCon holds the motor command
    // in its high nibble and the strength in its low one: 0x3A is command 3, strength 0xA.
    transact(0, {0x01, 0x4D, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    leave_config();
    struct Step {
        // The low status nibble compares the dial with the previous poll, not with the centre:
        // moving up to 0x90 and 0xA0 gives 1, staying at 0xA0 gives 0, and turning back to 0x70
        // gives 2. The order of the steps therefore matters.
        uint8_t x, status;
    } steps[] = {{0x90, 0x01}, {0xA0, 0x01}, {0xA0, 0x00}, {0x70, 0x02}};
    for (const Step& s : steps) {
        apply(sample(0xFFFF, 2, {s.x, 0x80, 0x80, 0x80}));
        const Bytes r = poll(0, 9, {0x3A});
        EXPECT_EQ(r[5], (uint8_t)(s.x - 0x80));
        // The high byte extends the sign: 0x70 - 0x80 is -16, sent as F0 FF.
        EXPECT_EQ(r[6], s.x < 0x80 ? 0xFF : 0x00);
        EXPECT_EQ(r[7] & 0x0F, s.status) << "dial at 0x" << std::hex << int(s.x);
    }
    uint8_t cmd = 0, strength = 0;
    sio_get_pad_jogcon_motor(0, &cmd, &strength);
    EXPECT_EQ(cmd, 0x3);
    EXPECT_EQ(strength, 0xA);
    // This poll sends a motor byte of 0x00 and still reads 3, so the status reports the command
    // from the exchange before.
    EXPECT_EQ(poll(0, 9)[7] >> 4, 0x3) << "the motor command comes back in the status";
}

TEST_F(SioPad, PadWithoutConfigurationSupportOnlyAnswersTheReadCommand)
{
    sio_set_pad_config_capable(0, 0);
    // The digital pad has sent its ID by the time it refuses, so only the third byte is 0xFF. The
    // analog pad below already refuses at the ID and does not acknowledge the command byte.
    EXPECT_EQ(bytes_of(transact(0, {0x01, 0x43, 0x00})), (Bytes{0xFF, 0x41, 0xFF})) << "digital keeps its ID";
    pad_commit_type(0, 1);
    const auto r = transact(0, {0x01, 0x43, 0x00});
    EXPECT_EQ(bytes_of(r), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(r[1].ack);
    EXPECT_EQ(poll(0, 9).size(), 9u);
}

TEST_F(SioPad, UnpluggedPortAndUnplugMidExchange)
{
    sio_set_pad_connected(0, 0);
    const auto r = transact(0, {0x01, 0x42});
    EXPECT_EQ(bytes_of(r), (Bytes{0xFF, 0xFF}));
    EXPECT_FALSE(r[0].ack);
    sio_set_pad_connected(0, 1);
    // Bytes are sent one at a time so that the pad can be unplugged between the acknowledged
    // address and the command; the command then gets 0xFF and no acknowledge.
    select(0);
    EXPECT_TRUE(send(0, 0x01).ack);
    sio_set_pad_connected(0, 0);
    const Reply cmd = send(0, 0x42);
    EXPECT_EQ(cmd.byte, 0xFF);
    EXPECT_FALSE(cmd.ack);
    deselect();
}

TEST_F(SioPad, AppliedSampleReadsBack)
{
    const PsxNetPad p = sample(0x1234, 1, {1, 2, 3, 4});
    // No exchange follows, so the sample must be readable as applied before any address byte
    // settles its type. Port 2 does not exist and returns 0.
    apply(p, 1);
    PsxNetPad back{};
    ASSERT_EQ(sio_pad_get_sample(1, &back), 1);
    EXPECT_EQ(back.buttons, 0x1234);
    EXPECT_EQ(back.axes[3], 4);
    EXPECT_EQ(back.type, 1);
    EXPECT_EQ(sio_pad_get_sample(2, &back), 0);
    EXPECT_EQ(sio_pad_get_sample(0, nullptr), 0);
}

}  // namespace
