// What a key, mouse or gamepad event binds while a capture runs: records
// built here go through try_capture_with into a binding store that only
// records its calls, with gamepads whose held buttons and rest state the
// test sets.
#include <gtest/gtest.h>

#include <string.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_capture.h"
#include "launcher/launcher_capture_events.h"
#include "launcher/launcher_profiles.h"

namespace {

// The store's callbacks take no context pointer besides the model, so their log has to live at
// namespace scope. It grows in call order, and a test that runs several captures empties it
// whenever it wants to see one alone.
std::vector<std::string> g_calls;

// "<what> n n n;" for each call
void rec(const char* what, std::initializer_list<long> args)
{
    // The closing ';' is not stored here: calls() adds it when it joins the log, so rec("slot",
    // {1, 6, 0, 27}) reads back as "slot 1 6 0 27;".
    std::string line = what;
    for (long a : args) line += " " + std::to_string(a);
    g_calls.push_back(line);
}

// The player number arrives counted from 1: the zeroed model has config_player 0, and the expected
// strings start with player 1.
void r_slot(LauncherModel*, int p, int row, int slot, int32_t code) { rec("slot", {p, row, slot, code}); }
void r_button(LauncherModel*, int p, int row, int32_t code) { rec("key", {p, row, code}); }
// A key arrives as kind 1 with its scancode, and an unbound field as kind 0 with code -1.
void r_field(LauncherModel*, int p, int row, int slot, int kind, int32_t code) { rec("field", {p, row, slot, kind, code}); }
// Kind 1 is a button, with dir 0. Kind 2 is an axis, with dir -1 or 1 for the side it was pushed
// to.
void r_pad(LauncherModel*, int p, int row, int kind, int code, int dir) { rec("pad", {p, row, kind, code, dir}); }
// The cast keeps the braces legal where long has 32 bits, because a uint32_t inside an
// initializer_list<long> would be a narrowing conversion there.
void r_hotkey(LauncherModel*, int row, int32_t key, uint32_t mods) { rec("hotkey", {row, key, long(mods)}); }
void r_camera(LauncherModel*, int row, int32_t code) { rec("camera", {row, code}); }

// Filled by position, so the order must follow the members of LauncherCaptureStore. r_field and
// r_pad have the same signature where int32_t is int, so swapping those two would still compile
// and only send calls to the wrong recorder.
const LauncherCaptureStore kRecording = {r_slot, r_button, r_field, r_pad, r_hotkey, r_camera};

// Held buttons by live pad id, one bit per SDL button number: bit 4 set means button 4 is down. A
// pad without an entry holds nothing.
std::map<uint32_t, uint32_t> g_held;
std::map<uint32_t, int> g_rest;
uint32_t held(uint32_t id) { return g_held.count(id) ? g_held[id] : 0; }
// A pad without an entry counts as at rest, so only the tests about waiting for release need to
// fill g_rest.
int at_rest(uint32_t id) { return g_rest.count(id) ? g_rest[id] : 1; }

constexpr int kCross = 6, kSquare = 7, kUp = 0, kLStickUp = 16; // PlayStation binding rows
constexpr int kSouth = 0, kWest = 2, kBack = 4, kDpadUp = 11;  // SDL gamepad buttons

// Gives each test a zeroed model with player 1 being edited, and two connected pads with ids 5 and
// 9. No player owns a pad until on_pad() runs.
struct Capture : ::testing::Test {
    std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
    LauncherGamepad pads[2] = {};
    LauncherCaptureContext ctx{};

    void SetUp() override
    {
        // Must come before the assignments below, which it would otherwise wipe.
        memset(m.get(), 0, sizeof *m);
        m->profile = &kSystemProfilePsx;
        // Makes shortcut rows 0 to 3 available. The default row is set to -1 because the 0 left by
        // the memset would name row 0, whose single buttons would then be stored as chords.
        m->assist_pad_count = 4;
        m->assist_pad_default = -1;
        // These globals outlive the fixture, so what one test left behind would show up in the
        // next.
        g_calls.clear();
        g_held.clear();
        g_rest.clear();
        pads[0].id = 5;
        strcpy(pads[0].guid, "03000000aa");
        pads[1].id = 9;
        strcpy(pads[1].guid, "03000000bb");
        ctx.store = &kRecording;
        ctx.pads = {pads, 2, held, at_rest};
    }
    // player 1 on the first pad, known by its live id
    void on_pad()
    {
        // Source 2 is a gamepad. Both the GUID and the live id are set, so a test can drop the id
        // to reach the GUID lookup, then the GUID to have no known pad.
        m->settings.input_source[0] = 2;
        strcpy(m->settings.pad_guid[0], "03000000aa");
        m->pad_device_id[0] = 5;
    }
    void send(const PsxEvent& e) { try_capture_with(m.get(), &e, ctx); }
    // The two codes are not interchangeable: button and camera rows store the scancode (x gives
    // 27), while a hotkey stores the keycode with its modifiers.
    void key(int32_t keycode, int32_t scancode, uint16_t mod = 0, bool repeat = false)
    {
        PsxEvent e = {};
        e.type = PSX_EVENT_KEY_DOWN;
        e.key.key = keycode;
        e.key.scancode = scancode;
        e.key.mod = mod;
        e.key.repeat = repeat;
        send(e);
    }
    void button(int32_t which, int b, bool down = true)
    {
        PsxEvent e = {};
        e.type = down ? PSX_EVENT_GAMEPAD_BUTTON_DOWN : PSX_EVENT_GAMEPAD_BUTTON_UP;
        e.gbutton.which = which;
        e.gbutton.button = uint8_t(b);
        send(e);
    }
    void axis(int32_t which, int a, int v)
    {
        PsxEvent e = {};
        e.type = PSX_EVENT_GAMEPAD_AXIS_MOTION;
        e.gaxis.which = which;
        e.gaxis.axis = uint8_t(a);
        e.gaxis.value = int16_t(v);
        send(e);
    }
    void mouse(int b)
    {
        PsxEvent e = {};
        e.type = PSX_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = uint8_t(b);
        send(e);
    }
    // Joins the log in call order. An empty result means that no binding reached the store.
    std::string calls() const
    {
        std::string s;
        for (const std::string& c : g_calls) s += c + ";";
        return s;
    }
};

TEST_F(Capture, EscapeCancelsEveryCaptureAndBindsNothing)
{
    launcher_model_begin_capture(m.get(), kCross);
    key(27, 41);
    EXPECT_FALSE(m->capture_active);
    launcher_model_begin_hk_capture(m.get(), 4);
    key(27, 41);
    EXPECT_FALSE(m->hotkey_capture_active);
    launcher_model_begin_camera_capture(m.get(), 3);
    key(27, 41);
    EXPECT_FALSE(m->camera_capture_active);
    EXPECT_EQ(calls(), "");
}

TEST_F(Capture, KeysAndBackspaceOnTheKeyboardSlots)
{
    struct Case {
        int slot;
        int32_t keycode, scancode;
        bool repeat;
        const char* want;
    } cases[] = {
        {0, 'x', 27, false, "slot 1 6 0 27;"},
        {1, 'x', 27, true, "slot 1 6 1 27;"}, // a repeat binds outside map-all
        {1, 8, 42, false, "slot 1 6 1 0;"},   // Backspace unbinds
        {0, 8, 42, true, "slot 1 6 0 42;"},   // held Backspace is a key like any other
    };
    // A successful bind ends the capture, so each case starts its own.
    for (const Case& c : cases) {
        g_calls.clear();
        launcher_model_begin_capture_slot(m.get(), kCross, c.slot);
        key(c.keycode, c.scancode, 0, c.repeat);
        EXPECT_EQ(calls(), c.want) << c.keycode << " repeat " << c.repeat;
        EXPECT_FALSE(m->capture_active);
    }
}

TEST_F(Capture, MouseButtonsOneToFiveBindAs513To517)
{
    // Button b is stored as 512 + b, so button 1 gives 513 and button 5 gives 517. The capture
    // begun for button 6 is still running after the loop, which is what the check on
    // capture_active sees.
    for (int b = 1; b <= 6; ++b) {
        launcher_model_begin_capture_slot(m.get(), kSquare, 1);
        mouse(b);
    }
    EXPECT_EQ(calls(), "slot 1 7 1 513;slot 1 7 1 514;slot 1 7 1 515;slot 1 7 1 516;slot 1 7 1 517;");
    EXPECT_TRUE(m->capture_active) << "button 6 is not a binding";
    // a host shortcut row takes keys only
    g_calls.clear();
    launcher_model_begin_assist_capture(m.get(), 1, 0);
    mouse(1);
    EXPECT_EQ(calls(), "");
}

TEST_F(Capture, HotkeysWaitPastModifiersAndKeepTheModifierState)
{
    launcher_model_begin_hk_capture(m.get(), 15);
    key(0x400000E1, 225, 0x0001); // left Shift alone
    key(0x400000E0, 224, 0x0040); // left Ctrl alone
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(m->hotkey_capture_active);
    // The keycode 0x4000003E is 1073741886 in decimal, and the 1 after it is the event's modifier
    // state passed on unchanged.
    key(0x4000003E, 62, 0x0001); // Shift+F5
    EXPECT_EQ(calls(), "hotkey 15 1073741886 1;");
    EXPECT_FALSE(m->hotkey_capture_active);
    g_calls.clear();
    launcher_model_begin_hk_capture(m.get(), 0);
    // Backspace clears a hotkey: key and modifiers are both stored as 0.
    key(8, 42);
    EXPECT_EQ(calls(), "hotkey 0 0 0;");
}

TEST_F(Capture, CameraRowsAndTheN64FieldsHaveTheirOwnStores)
{
    launcher_model_begin_camera_capture(m.get(), 3);
    key('q', 20, 0, true);
    launcher_model_begin_camera_capture(m.get(), 5);
    key(8, 42);
    EXPECT_FALSE(m->camera_capture_active);
    // The profile decides which store call a row uses, so it changes before the next capture
    // begins. The log is not cleared, and the final string covers all four captures in order.
    m->profile = &kSystemProfileN64;
    launcher_model_begin_capture_slot(m.get(), 4, 1);
    key('z', 29);
    launcher_model_begin_capture_slot(m.get(), 4, 0);
    key(8, 42);
    EXPECT_EQ(calls(), "camera 3 20;camera 5 0;field 1 4 1 1 29;field 1 4 0 0 -1;");
}

TEST_F(Capture, PlayStationRowsTakeOnlyTheirKindOfInput)
{
    on_pad();
    // The value matters only for an axis. A stick binds from 20000 on, 19999 being too little, and
    // the sign becomes the last number: -32000 on axis 1 gives "2 1 -1". The LStickUp row takes
    // either direction, as its last case shows.
    struct Case {
        int row;
        bool is_axis;
        int what, value;
        const char* want;
    } cases[] = {
        {kUp, false, kSouth, 0, ""},                          // Cross while capturing Up
        {kUp, false, kDpadUp + 1, 0, ""},                     // another d-pad button
        {kUp, false, kDpadUp, 0, "pad 1 0 1 11 0;"},
        {kCross, false, kDpadUp, 0, ""},                      // the d-pad never binds a face row
        {kCross, false, kSouth, 0, "pad 1 6 1 0 0;"},
        {kCross, true, 1, -32000, ""},                        // a stick only binds stick rows
        {kLStickUp, true, 1, -32000, "pad 1 16 2 1 -1;"},
        {kCross, true, 4, 30000, "pad 1 6 2 4 1;"},        // a trigger binds any row
        {kLStickUp, true, 1, -19999, ""},
        {kLStickUp, true, 1, 19999, ""},
        {kLStickUp, true, 1, 20000, "pad 1 16 2 1 1;"},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        launcher_model_begin_pad_capture(m.get(), c.row);
        if (c.is_axis)
            axis(5, c.what, c.value);
        else
            button(5, c.what);
        EXPECT_EQ(calls(), c.want) << "row " << c.row << " input " << c.what << " value " << c.value;
        // An empty expected string means the input was refused, and then the capture must still be
        // running.
        EXPECT_EQ(m->capture_active != 0, *c.want == 0) << "row " << c.row << " input " << c.what;
        // A refused input leaves its capture open, so it is closed here before the next row
        // begins.
        launcher_model_cancel_capture(m.get());
    }
}

TEST_F(Capture, OnlyThePlayersOwnPadCountsAndUnknownPadsNone)
{
    on_pad();
    launcher_model_begin_pad_capture(m.get(), kCross);
    button(9, kSouth);
    EXPECT_EQ(calls(), "");
    // known by its GUID alone: the connected pad with that GUID
    m->pad_device_id[0] = 0;
    // The capture begun for pad 9's press is still running, because that press was ignored.
    button(5, kSouth);
    EXPECT_EQ(calls(), "pad 1 6 1 0 0;");
    // no pad known: the PlayStation page takes none
    g_calls.clear();
    m->settings.pad_guid[0][0] = 0;
    launcher_model_begin_pad_capture(m.get(), kCross);
    button(5, kSouth);
    EXPECT_EQ(calls(), "");
}

TEST_F(Capture, WaitForReleaseIsClearedOnlyByThePlayersPadAtRest)
{
    on_pad();
    launcher_model_begin_pad_capture(m.get(), kCross);
    // Set by hand to put the capture in the state that map-all leaves from its second row on.
    m->capture_wait_release = 1;
    g_rest[5] = 0;
    // Pad 9 has no g_rest entry and so reads as at rest. The flag surviving this release shows
    // that the pad's identity is checked too.
    button(9, kSouth, false); // another pad, at rest
    EXPECT_TRUE(m->capture_wait_release);
    button(5, kSouth); // held over from the last row: binds nothing
    EXPECT_EQ(calls(), "");
    button(5, kSouth, false); // still not at rest
    EXPECT_TRUE(m->capture_wait_release);
    g_rest[5] = 1;
    button(5, kSouth, false);
    EXPECT_FALSE(m->capture_wait_release);
    EXPECT_EQ(calls(), "") << "a release binds nothing";
    button(5, kSouth);
    EXPECT_EQ(calls(), "pad 1 6 1 0 0;");
}

TEST_F(Capture, ShortcutRowsTakeChordsAndSingleButtons)
{
    on_pad();
    launcher_model_begin_assist_capture(m.get(), 2, 1);
    // The chord is read from the held mask, not from the event alone, so the mask has to be set
    // before the button is sent.
    g_held[5] = 1u << kBack;
    button(5, kBack); // Select alone waits for the chord
    EXPECT_TRUE(m->capture_active);
    EXPECT_EQ(m->settings.assist_buttons[2], 0);
    g_held[5] |= 1u << kWest;
    button(5, kWest);
    // Back and West are bits 4 and 2, so the stored chord is 1000 + 16 + 4 = 1020.
    EXPECT_EQ(m->settings.assist_buttons[2], 1000 + (1 << kBack) + (1 << kWest));
    EXPECT_FALSE(m->capture_active);

    // With Back still in the mask, the next press would not be a single button.
    g_held.clear();
    launcher_model_begin_assist_capture(m.get(), 1, 1);
    button(5, kWest);
    EXPECT_EQ(m->settings.assist_buttons[1], kWest + 1);
    // the host's default row takes a single button as a chord of one
    m->assist_pad_default = 3;
    launcher_model_begin_assist_capture(m.get(), 3, 1);
    button(5, kSouth);
    EXPECT_EQ(m->settings.assist_buttons[3], 1000 + 1);
    launcher_model_begin_assist_capture(m.get(), 0, 1);
    axis(5, 5, 25000);
    // Axis 5 pushed to 25000 is stored as 100 + 10 + 1 = 111.
    EXPECT_EQ(m->settings.assist_buttons[0], 100 + 2 * 5 + 1);
    // keys go to the model too, never to the player's rows
    launcher_model_begin_assist_capture(m.get(), 0, 0);
    key('q', 20);
    EXPECT_EQ(m->settings.assist_keys[0], 20);
    EXPECT_EQ(calls(), "");
}

TEST_F(Capture, MapAllWalksTheRowsAndIgnoresRepeats)
{
    launcher_model_begin_map_all(m.get());
    ASSERT_EQ(m->capture_row, kPsxGamepadBindOrder[0]);
    key('w', 26);
    EXPECT_EQ(m->capture_row, kPsxGamepadBindOrder[1]);
    // A key held a little too long would otherwise fill row after row. The row and the log both
    // stay as they were.
    key('w', 26, 0, true);
    EXPECT_EQ(m->capture_row, kPsxGamepadBindOrder[1]);
    EXPECT_EQ(calls(), "slot 1 0 0 26;");
}

TEST_F(Capture, OtherConsolesWithHostBindingsStoreInTheModel)
{
    m->profile = &kSystemProfileSnes;
    m->bindings_in_settings = 1;
    launcher_model_begin_capture(m.get(), 4);
    key('z', 29);
    EXPECT_EQ(m->settings.key_bindings[0][4], 29);
    // no pad known on such a profile: every pad counts
    launcher_model_begin_pad_capture(m.get(), 4);
    button(9, kWest);
    // Pad buttons are stored plus one, so West (2) becomes 3 and button 0 stays distinct from an
    // empty field.
    EXPECT_EQ(m->settings.pad_bindings[0][4], kWest + 1);
    EXPECT_EQ(calls(), "");
}

TEST_F(Capture, PollBindsAHeldDpadButtonToItsRow)
{
    on_pad();
    launcher_model_begin_pad_capture(m.get(), 2); // Left
    m->capture_wait_release = 1;
    g_rest[5] = 0;
    // Bit 13 is D-pad Left, the button of row 2. No event is sent in this test: the poll finds it
    // in the held mask.
    g_held[5] = 1u << (kDpadUp + 2);
    launcher_capture_poll_with(m.get(), ctx);
    EXPECT_EQ(calls(), "") << "still waiting for release";
    // The two stubs are independent, so the pad can read as at rest with bit 13 still set. A
    // single poll then gets past the wait and binds.
    g_rest[5] = 1;
    launcher_capture_poll_with(m.get(), ctx);
    EXPECT_EQ(calls(), "pad 1 2 1 13 0;");
    EXPECT_FALSE(m->capture_active);
    // a shortcut row of the same number is not a d-pad row
    g_calls.clear();
    launcher_model_begin_assist_capture(m.get(), 2, 1);
    launcher_capture_poll_with(m.get(), ctx);
    EXPECT_EQ(calls(), "");
}

} // namespace
