// The game's keyboard bindings: the default file byte for byte, reading
// (sections, keys, names, aliases, second bindings), names with commas that
// survive a save, rebinding so a key holds one slot per player, held keys
// into the pad word and sticks, suppression, session overrides, and a save
// that fails without a trace.
#include <cstring>
#include <vector>

#include "keybinds_fixture.h"

namespace {

using namespace kbtest;

constexpr int kUp = 0, kCross = 4, kCircle = 5, kL1 = 8, kL2 = 10, kStart = 14;

constexpr const char kGameHeader[] =
    "# Kelvanite Keyboard Keybinds (keyboard -> DualShock).\n"
    "# Edit values and restart, or rebind live in the launcher's Controls page.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave an input unbound.\n"
    "# Mouse buttons also bind: Mouse1 (left), Mouse2 (middle), Mouse3 (right),\n"
    "# Mouse4/Mouse5 (side); aliases LMB, MMB, RMB.\n"
    "# Each input accepts an optional SECOND binding after a comma - both\n"
    "# assert the input:  cross = X, Mouse1\n"
    "#\n"
    "# Buttons: up/down/left/right, cross/circle/square/triangle, l1/r1/l2/r2,\n"
    "# l3/r3 (stick clicks), start/select. ls_* / rs_* are the left/right\n"
    "# analog-stick DIRECTIONS driven from the keyboard (analog pad modes).\n"
    "#\n"
    "# Every player slot defaults to the same keyboard map. Rebind per slot\n"
    "# for simultaneous multi-keyboard play (route a port to \"Keyboard\").\n"
    "\n";

struct Keyboard {
    uint8_t keys[512] = {};
    Keyboard& hold(int code)
    {
        keys[code] = 1;
        return *this;
    }
    Keyboard& release(int code)
    {
        keys[code] = 0;
        return *this;
    }
};

using KeybindsFile = KeybindsTest;
using KeybindsInput = KeybindsTest;

TEST_F(KeybindsFile, MissingFileIsWrittenWithTheDefaultsByteForByte)
{
    ASSERT_EQ(sizeof kGameHeader - 1, 934u);
    testing::internal::CaptureStdout();
    psx_keybinds_init(program().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote " + ini().string() + "\n");
    std::string expected = kGameHeader;
    for (int p = 1; p <= 5; ++p) expected += "[player" + std::to_string(p) + "]\n" + kDefaultLines + "\n";
    EXPECT_EQ(read_text(ini()), expected);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"keybinds.ini"}) << "no temporary left behind";

    testing::internal::CaptureStdout();
    psx_keybinds_init(program().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Loaded " + ini().string() + "\n");
}

TEST_F(KeybindsFile, PathBesideTheProgramOrInTheFolder)
{
    const std::string cases[] = {dir.str() + "/", dir.str(), dir.str("kelvanite.exe")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        std::filesystem::remove(ini());
        testing::internal::CaptureStdout();
        psx_keybinds_init(path.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(std::filesystem::exists(ini()));
    }
}

TEST_F(KeybindsFile, ReadingSectionsKeysAndNames)
{
    load("# comment\n"
         "up = W\n" // before any section: ignored
         "[player1]\n"
         "  UP   =   W  \n"
         "cross = X, Mouse1\n"
         "circle = enter\n"
         "square = Keypad Enter, esc\n"
         "l1 = lmb\n"
         "l2 = mouse x2\n"
         "r1 = none\n"
         "r2 =\n"
         "l3 = NoSuchKey\n"
         "turbo = Q\n"
         "start Return\n"
         "; another comment\n"
         "[player7]\n"
         "up = Z\n"
         "[player 2]\n"
         "down = U\n"
         "[controls]\n"
         "left = V\n");
    EXPECT_EQ(last_stdout, "[Keybinds] Loaded " + ini().string() + "\n");
    struct Expect {
        int player, index;
        int32_t primary, alternate;
    } cases[] = {
        {1, kUp, 26, 0},         {1, kCross, 27, 513},  {1, kCircle, 40, 0}, {1, 6, 88, 41},
        {1, kL1, 513, 0},        {1, kL2, 517, 0},      {1, 9, 0, 0},        {1, 11, 0, 0},
        {1, 12, 0, 0},           {1, kStart, 40, 0},    // "start Return" has no "="
        {2, kUp, 82, 0},         // player 7's line went nowhere
        {2, 1, 24, 0},           // "[player 2]": the number may follow blanks
        {2, 2, 80, 0},           // "[controls]" ended player 2's section
        {3, kUp, 82, 0},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(testing::Message() << "player " << e.player << " input " << e.index);
        EXPECT_EQ(psx_keybinds_get_button(e.player, e.index), e.primary);
        EXPECT_EQ(psx_keybinds_get_button_alt(e.player, e.index), e.alternate);
    }
}

TEST_F(KeybindsFile, UnmentionedBindingsKeepTheirValues)
{
    psx_keybinds_set_button(1, kL2, 44);
    load("[player1]\nup = W\n");
    EXPECT_EQ(psx_keybinds_get_button(1, kUp), 26);
    EXPECT_EQ(psx_keybinds_get_button(1, kL2), 44) << "not reset by loading";
    EXPECT_EQ(psx_keybinds_get_button(1, kCross), 27);
    EXPECT_EQ(psx_keybinds_get_button(2, kUp), 82);

    std::string all_none = "[player2]\n";
    for (int i = 0; i < 24; ++i) all_none += std::string(psx_keybinds_button_name(i)) + " = None\n";
    load(all_none);
    EXPECT_EQ(psx_keybinds_get_button(2, kCross), 27) << "a player left with nothing bound gets the defaults";
}

TEST_F(KeybindsFile, KeyNamesWithCommasSurviveASave)
{
    psx_keybinds_set_button(1, kCross, 54);      // ","
    psx_keybinds_set_button(1, kL1, 133);        // "Keypad ,"
    psx_keybinds_set_button_alt(1, kL1, 54);  // the comma key moves here
    psx_keybinds_set_button_alt(1, kL2, 27);
    psx_keybinds_set_button(1, kL2, 0);
    testing::internal::CaptureStdout();
    psx_keybinds_init(program().c_str()); // no file yet: written from the tables
    ASSERT_EQ(psx_keybinds_save(), 1);
    testing::internal::GetCapturedStdout();
    const std::string text = read_text(ini());
    EXPECT_NE(text.find("l1        = Keypad ,, ,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("l2        = None, X\n"), std::string::npos);
    for (int p = 1; p <= 5; ++p) psx_keybinds_reset_player(p);
    load(text);
    EXPECT_EQ(psx_keybinds_get_button(1, kCross), 0) << "the comma moved to l1's second slot";
    EXPECT_EQ(psx_keybinds_get_button(1, kL1), 133);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, kL1), 54);
    EXPECT_EQ(psx_keybinds_get_button(1, kL2), 0);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, kL2), 27);

    load("[player1]\ncross = ,\ncircle = , X\nsquare = ,, X\ntriangle = X, ,\n");
    EXPECT_EQ(psx_keybinds_get_button(1, kCross), 54);
    EXPECT_EQ(psx_keybinds_get_button(1, kCircle), 0);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, kCircle), 27);
    EXPECT_EQ(psx_keybinds_get_button(1, 6), 54);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, 6), 27);
    EXPECT_EQ(psx_keybinds_get_button(1, 7), 27);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, 7), 54);
}

TEST_F(KeybindsFile, FailedSaveIsReportedAndLeavesNoTrace)
{
    std::filesystem::create_directory(ini()); // a folder where the file should be
    testing::internal::CaptureStdout();
    psx_keybinds_init(program().c_str());
    EXPECT_EQ(psx_keybinds_save(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no \"Wrote\" line for a failed write";
    EXPECT_TRUE(std::filesystem::is_directory(ini()));
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path() != ini();
    EXPECT_EQ(entries, 0u);
}

TEST_F(KeybindsFile, RebindingKeepsAKeyInOneSlot)
{
    ASSERT_EQ(psx_keybinds_set_button(1, kCross, 20), 1); // Q, l1's key
    EXPECT_EQ(psx_keybinds_get_button(1, kL1), 0);
    EXPECT_EQ(psx_keybinds_get_button(1, kCross), 20);
    EXPECT_EQ(psx_keybinds_get_button(2, kL1), 20) << "other players keep theirs";

    ASSERT_EQ(psx_keybinds_set_button_alt(1, kCross, 20), 1);
    EXPECT_EQ(psx_keybinds_get_button(1, kCross), 0) << "a key leaves the input's own first slot too";
    EXPECT_EQ(psx_keybinds_get_button_alt(1, kCross), 20);
    ASSERT_EQ(psx_keybinds_set_button(1, kL2, 20), 1);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, kCross), 0);
    ASSERT_EQ(psx_keybinds_set_button(1, kL2, 0), 1);
    EXPECT_EQ(psx_keybinds_get_button(1, kL2), 0);

    psx_keybinds_set_button_alt(1, kUp, 44);
    for (int bad : {0, 6, -1}) {
        EXPECT_EQ(psx_keybinds_set_button_alt(bad, kUp, 45), 0);
        EXPECT_EQ(psx_keybinds_set_button(bad, kUp, 45), 0);
    }
    EXPECT_EQ(psx_keybinds_get_button_alt(1, kUp), 44) << "a bad player edits nothing";
    EXPECT_EQ(psx_keybinds_get_button_alt(9, kUp), 44) << "but reads player 1's second bindings";
    EXPECT_EQ(psx_keybinds_set_button(1, 24, 45), 0);

    psx_keybinds_reset_player(1);
    EXPECT_EQ(psx_keybinds_get_button(1, kL1), 20);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, kUp), 0);
    EXPECT_EQ(psx_keybinds_get()[0][kL1], 20);
}

TEST_F(KeybindsFile, InputNamesAndLabels)
{
    EXPECT_EQ(psx_keybinds_button_count(), 24);
    EXPECT_STREQ(psx_keybinds_button_name(0), "up");
    EXPECT_STREQ(psx_keybinds_button_label(kCross), "Cross (X)");
    EXPECT_STREQ(psx_keybinds_button_name(23), "rs_right");
    EXPECT_STREQ(psx_keybinds_button_name(24), "?");
    EXPECT_STREQ(psx_keybinds_button_label(-1), "?");
}

TEST_F(KeybindsInput, HeldKeysPressButtons)
{
    load("[player1]\ncross = X, Mouse1\n[player2]\ncross = Space\n");
    Keyboard kb;
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFFFu);
    kb.hold(27).hold(40);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFFFu & ~0x4000u & ~0x0008u);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 2), 0xFFF7u) << "X is not player 2's cross";
    kb.hold(44);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 2), 0xBFF7u);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 0), 0xFFFFFFFFu);
    EXPECT_EQ(psx_keybinds_pad_word(nullptr, 1), 0xFFFFFFFFu);

    EXPECT_FALSE(psx_keybinds_dpad_active(kb.keys, 1));
    kb.hold(80);
    EXPECT_TRUE(psx_keybinds_dpad_active(kb.keys, 1));
}

TEST_F(KeybindsInput, ArrowKeysDriveTheDpadOnly)
{
    Keyboard kb;
    kb.hold(82).hold(80); // Up, Left
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFFFu & ~0x0010u & ~0x0080u);
    uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
    psx_keybinds_sticks(kb.keys, 1, sticks);
    EXPECT_EQ(std::vector<uint8_t>(sticks, sticks + 4), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80}))
        << "no stick direction is bound by default";
}

TEST_F(KeybindsInput, StickDirectionsRightAndDownWin)
{
    for (int i = 0; i < 4; ++i) psx_keybinds_set_button(1, 16 + i, 82 - i); // ls_* on the arrows
    psx_keybinds_set_button(1, 20, 12); // rs_up = I
    Keyboard kb;
    struct Case {
        std::vector<int> held;
        std::vector<uint8_t> sticks;
    } cases[] = {
        {{}, {0x11, 0x22, 0x33, 0x44}},             // nothing held: the caller's bytes stay
        {{80}, {0x00, 0x22, 0x33, 0x44}},           // ls_left
        {{80, 79}, {0xFF, 0x22, 0x33, 0x44}},       // ls_left and ls_right
        {{82, 81, 12}, {0x11, 0xFF, 0x33, 0x00}},   // ls_up and ls_down, rs_up
    };
    for (const Case& c : cases) {
        Keyboard k;
        for (int code : c.held) k.hold(code);
        uint8_t sticks[4] = {0x11, 0x22, 0x33, 0x44};
        psx_keybinds_sticks(k.keys, 1, sticks);
        EXPECT_EQ(std::vector<uint8_t>(sticks, sticks + 4), c.sticks);
    }
    uint8_t sticks[4] = {1, 2, 3, 4};
    psx_keybinds_sticks(kb.hold(80).keys, 6, sticks);
    EXPECT_EQ(sticks[0], 1) << "a bad player writes nothing";
}

TEST_F(KeybindsInput, SuppressedControlWaitsForItsRelease)
{
    Keyboard kb;
    kb.hold(40);
    psx_keybinds_suppress_control(1, 40);
    EXPECT_TRUE(psx_keybinds_control_suppressed(1, 40));
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFFFu);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFFFu) << "still held from before";
    uint8_t host[512];
    psx_keybinds_host_keys(kb.keys, host);
    EXPECT_EQ(host[40], 0) << "the host does not see player 1's suppressed key either";
    kb.release(40);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFFFu);
    EXPECT_FALSE(psx_keybinds_control_suppressed(1, 40));
    kb.hold(40);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFF7u);
    psx_keybinds_host_keys(kb.keys, host);
    EXPECT_EQ(host[40], 1);
    psx_keybinds_host_keys(nullptr, host);
    EXPECT_EQ(host[40], 0);

    psx_keybinds_suppress_control(2, 40);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFF7u) << "suppression is per player";
    psx_keybinds_release_control(2, 40);
    EXPECT_FALSE(psx_keybinds_control_suppressed(2, 40));
    psx_keybinds_suppress_control(1, 518);
    EXPECT_FALSE(psx_keybinds_control_suppressed(1, 518));
}

TEST_F(KeybindsInput, SessionOverrideReplacesThePlayersBindings)
{
    load("[player1]\ncross = X, K\n");
    int32_t codes[24] = {};
    codes[kCross] = 44;
    ASSERT_EQ(psx_keybinds_set_session_player(1, codes), 1);
    EXPECT_EQ(psx_keybinds_set_session_player(6, codes), 0);
    EXPECT_EQ(psx_keybinds_set_session_player(1, nullptr), 0);
    Keyboard kb;
    kb.hold(27).hold(14);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xFFFFu);
    kb.hold(44);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xBFFFu);
    psx_keybinds_clear_session_players();
    kb.release(44);
    EXPECT_EQ(psx_keybinds_pad_word(kb.keys, 1), 0xBFFFu) << "X again";
    EXPECT_EQ(psx_keybinds_get_button(1, kCross), 27) << "the stored bindings were untouched";
}

}  // namespace
