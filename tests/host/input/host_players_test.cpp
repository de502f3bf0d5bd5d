// Which gamepad each port holds, on virtual SDL gamepads: preferred
// instances survive an unplug and replug of one of two identical pads, a
// GUID device text picks its pad, a wheel presents a JogCon, and the device
// texts of the settings.
#include <gtest/gtest.h>

#include "host/input/host_input_fixture.h"

namespace {

using namespace hostinput;

// Checks how ports and gamepads are matched by attaching virtual pads, giving ports a device text
// and refreshing. set_player_device records what a port wants, and refresh_player_devices then
// opens or closes gamepads and announces the pad type to the controller port. The tests read the
// outcome from g_players and from the sio_get_pad calls. The last two tests need no gamepad and
// check the text parsing and the wheel name match alone.
std::string guid_of(int32_t id)
{
    char text[64];
    psx_sdl_joystick_guid_for_id(id, text, sizeof text);
    return text;
}

// The frame's answer to a removal of a port's gamepad.
void frame_removal()
{
    // Both ports are closed before the refresh, so each has to find its gamepad again and neither
    // is helped by still holding one.
    close_player(g_players[0]);
    close_player(g_players[1]);
    refresh_player_devices();
}

TEST_F(HostInputTest, TwoIdenticalPadsKeepTheirPortsAcrossUnplugAndReplug)
{
    const int32_t a = pads_.attach();
    const int32_t b = pads_.attach();
    // With equal GUIDs the instance id is all that tells the two pads apart.
    ASSERT_EQ(guid_of(a), guid_of(b)) << "identical pads share a GUID";
    set_player_device(g_players[0], "auto", 1);
    set_player_device(g_players[1], "auto", 1);
    refresh_player_devices();
    EXPECT_EQ(g_players[0].instance_id, a);
    EXPECT_EQ(g_players[1].instance_id, b);
    EXPECT_EQ(std::string(g_players[0].guid), guid_of(a));

    pads_.detach(a);
    frame_removal();
    // Port 1 is served first and b has the GUID it wants, yet it must leave b to the port that
    // prefers it.
    EXPECT_EQ(g_players[0].gamepad, nullptr) << "the other port holds the only pad left";
    EXPECT_EQ(g_players[1].instance_id, b);
    EXPECT_EQ(g_players[0].preferred_instance, a) << "kept while the pad is away";

    const int32_t a2 = pads_.attach();
    // An attach gives a new instance id even to the same kind of pad, so the preferred id cannot
    // match and the GUID has to decide.
    ASSERT_NE(a2, a);
    refresh_player_devices();
    EXPECT_EQ(g_players[0].instance_id, a2) << "the first free pad with the port's GUID";
    EXPECT_EQ(g_players[1].instance_id, b);

    // with both closed, each port reclaims its own even against list order
    g_players[0].preferred_instance = b;
    // The preferences are now the reverse of what the ports held a moment ago, so a swap shows
    // that they were followed.
    g_players[1].preferred_instance = a2;
    frame_removal();
    EXPECT_EQ(g_players[0].instance_id, b);
    EXPECT_EQ(g_players[1].instance_id, a2);
}

TEST_F(HostInputTest, AConnectedPadIsKeptAndAGuidDeviceTextPicksItsPad)
{
    const int32_t a = pads_.attach("Virtual Pad A");
    const int32_t b = pads_.attach("Virtual Pad B");
    ASSERT_NE(guid_of(a), guid_of(b));
    // The pad wanted was attached second, so taking the first free one would fail here. The blanks
    // around the GUID must be trimmed.
    gamepad_port(0, 1, ("  " + guid_of(b) + " ").c_str());
    EXPECT_EQ(g_players[0].instance_id, b);
    // The handle is compared and not the id, because the id would look the same after a needless
    // close and reopen.
    PsxSdlGamepad* held = g_players[0].gamepad;
    refresh_player_devices();
    EXPECT_EQ(g_players[0].gamepad, held) << "a refresh keeps a connected pad";

    // a port whose kind is not a gamepad gives its pad up
    set_player_device(g_players[0], "keyboard", 1);
    refresh_player_devices();
    EXPECT_EQ(g_players[0].gamepad, nullptr);
    EXPECT_EQ(g_players[0].instance_id, -1);
    EXPECT_EQ(sio_get_pad_connected(0), 1) << "a keyboard port is plugged";
    EXPECT_EQ(g_players[1].gamepad, nullptr) << "port 2 has no device";
    EXPECT_EQ(sio_get_pad_connected(1), 0);
}

TEST_F(HostInputTest, AWheelPresentsAJogConUnlessATransformAsksOtherwise)
{
    const int32_t w = pads_.attach("Logitech G29 Driving Force Racing Wheel");
    // Mode 2 asks for a digital pad, but the wheel overrides it and the port announces 2, the
    // JogCon.
    gamepad_port(0, 2);
    ASSERT_EQ(g_players[0].instance_id, w);
    EXPECT_EQ(g_players[0].wheel, 1);
    EXPECT_EQ(sio_get_pad_analog(0), 2);

    // Static, so the address handed over stays valid while the fixture's TearDown runs.
    static const VUDIvoPadTransform kTransform = {
        24, 0x3, 1, 0, [](const VUDIvoPadFrame*, VUDIvoPadOutput*) -> uint32_t { return 0; }};
    ASSERT_EQ(psx_mod_set_pad_transform(0, &kTransform), 1);
    refresh_player_devices();
    EXPECT_EQ(sio_get_pad_analog(0), 1);
    close_player(g_players[0]);
    EXPECT_EQ(g_players[0].wheel, 0);
}

TEST_F(HostInputTest, AnalogAndDigitalPortsAreAnnouncedAsSuch)
{
    pads_.attach();
    gamepad_port(0, 1);
    EXPECT_EQ(sio_get_pad_analog(0), 0) << "a DualShock is announced in digital mode";
    // The game's switch must survive a refresh with unchanged settings; only the new mode given
    // below takes the port back to 0.
    pad_commit_type(0, 1); // its program switched it to analog
    refresh_player_devices();
    EXPECT_EQ(sio_get_pad_analog(0), 1) << "and keeps the mode its program chose";
    gamepad_port(0, 2);
    EXPECT_EQ(sio_get_pad_analog(0), 0);
    set_player_device(g_players[1], "mouse", 1);
    refresh_player_devices();
    EXPECT_EQ(sio_get_pad_analog(1), 4);
}

TEST(DeviceText, KindsAndGuids)
{
    struct Case {
        const char* text;
        int kind;
        const char* guid;
    };
    // Words for a kind match in any case and with blanks around them. Other text is taken as a
    // GUID with its case kept, cut to 39 characters: the last row goes in with 43.
    const Case cases[] = {
        {"", HOST_DEVICE_NONE, ""},
        {" None", HOST_DEVICE_NONE, ""},
        {"Keyboard ", HOST_DEVICE_KEYBOARD, ""},
        {"PlayStation_Mouse", HOST_DEVICE_PS_MOUSE, ""},
        {"ps_mouse", HOST_DEVICE_PS_MOUSE, ""},
        {"auto", HOST_DEVICE_GAMEPAD, ""},
        {"Controller", HOST_DEVICE_GAMEPAD, ""},
        {" 030000005E040000Ea02000000007801 ", HOST_DEVICE_GAMEPAD, "030000005E040000Ea02000000007801"},
        {"0123456789012345678901234567890123456789xyz", HOST_DEVICE_GAMEPAD, "012345678901234567890123456789012345678"},
    };
    for (const Case& c : cases) {
        PlayerInput p;
        // An old GUID is put in first so that the rows expecting an empty one prove it was
        // cleared.
        snprintf(p.guid, sizeof p.guid, "old");
        set_player_device(p, c.text, 2);
        EXPECT_EQ(p.kind, c.kind) << c.text;
        EXPECT_STREQ(p.guid, c.guid) << c.text;
        EXPECT_EQ(p.mode, 2);
    }
}

TEST(WheelNames, TokensInAnyCase)
{
    EXPECT_TRUE(psx_controller_name_is_wheel("Logitech g29"));
    EXPECT_TRUE(psx_controller_name_is_wheel("THRUSTMASTER T300RS"));
    EXPECT_TRUE(psx_controller_name_is_wheel("MOZA R9"));
    EXPECT_FALSE(psx_controller_name_is_wheel("Xbox Wireless Controller"));
    EXPECT_FALSE(psx_controller_name_is_wheel(""));
    EXPECT_FALSE(psx_controller_name_is_wheel(nullptr));
}

} // namespace
