// The UI test script's grammar: splitting, the command cap, and what each
// command's argument decodes to (malformed ones do nothing).
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_script.h"

namespace {

// Loading skips the separators and blanks in front of a command but keeps a blank that follows it,
// so ";;  wait:1 ;" yields the single command "wait:1 ". The number still decodes as 1 with that
// blank behind it.
TEST(LauncherScript, SplitsAtRunsOfSeparatorsAndDropsLeadingBlanksOnly)
{
    LauncherScript s;
    ASSERT_EQ(launcher_script_load(&s, ";;  wait:1 ;"), 1);
    EXPECT_STREQ(s.cmds[0], "wait:1 ");
    const LauncherScriptCmd w = launcher_script_decode(s.cmds[0]);
    EXPECT_EQ(w.kind, kScriptWait);
    EXPECT_EQ(w.a, 1);

    ASSERT_EQ(launcher_script_load(&s, "view:settings;wait:2;shot:s.png;quit"), 4);
    EXPECT_STREQ(s.cmds[2], "shot:s.png");
    // A null script and one made only of blanks and separators both count as 0 commands.
    EXPECT_EQ(launcher_script_load(&s, nullptr), 0);
    EXPECT_EQ(launcher_script_load(&s, " ; ;;"), 0);
}

TEST(LauncherScript, KeepsTheFirstSixtyFourCommands)
{
    std::string text;
    // The text holds wait:0 to wait:69. The first 64 are kept, so index 63 is "wait:63" and the
    // last six are dropped.
    for (int i = 0; i < 70; ++i) text += "wait:" + std::to_string(i) + ";";
    LauncherScript s;
    ASSERT_EQ(launcher_script_load(&s, text.c_str()), 64);
    EXPECT_STREQ(s.cmds[63], "wait:63");
}

TEST(LauncherScript, DecodesEachCommandAndRefusesMalformedArguments)
{
    // An out-of-range number is treated in two ways. A player is clamped to 0..7 and stays valid,
    // so 9 becomes 7 and -2 becomes 0. A pad button or axis is refused, yet the decoded number is
    // still reported: "padbutton:32" gives valid 0 with a at 32.
    struct Case {
        const char* cmd;
        LauncherScriptKind kind;
        int valid, a, b;
    } cases[] = {
        {"view:settings", kScriptView, 1, 1, 0},
        {"view:netplay_mode", kScriptView, 1, 8, 0},
        {"view:settings ", kScriptView, 0, -1, 0}, // the trailing blank is part of the name
        {"view:mods", kScriptView, 0, -1, 0},
        {"player:9", kScriptPlayer, 1, 7, 0},
        {"player:-2", kScriptPlayer, 1, 0, 0},
        {"capbtn:3", kScriptCapButton, 1, 3, 0},
        {"caphk:2", kScriptCapHotkey, 1, 2, 0},
        {"padbutton:31", kScriptPadButton, 1, 31, 0},
        {"padbutton:32", kScriptPadButton, 0, 32, 0},
        {"padbutton:x", kScriptPadButton, 0, 0, 0},
        {"padaxis:5,-32768", kScriptPadAxis, 1, 5, -32768},
        {"padaxis:6,0", kScriptPadAxis, 0, 6, 0},
        {"padaxis:1,32768", kScriptPadAxis, 0, 1, 32768},
        {"padaxis:1", kScriptPadAxis, 0, 1, 0},
        {"size:800x600", kScriptSize, 1, 800, 600},
        {"size:0x600", kScriptSize, 0, 0, 600},
        {"size:800", kScriptSize, 0, 800, 0},
        {"wait:99999999999", kScriptWait, 1, 2147483647, 0},
        {"quit", kScriptQuit, 1, 0, 0},
        {"quit ", kScriptUnknown, 0, 0, 0},
        {"jump:1", kScriptUnknown, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const LauncherScriptCmd d = launcher_script_decode(c.cmd);
        EXPECT_EQ(d.kind, c.kind) << c.cmd;
        EXPECT_EQ(d.valid, c.valid) << c.cmd;
        if (c.kind != kScriptUnknown && c.kind != kScriptQuit) EXPECT_EQ(d.a, c.a) << c.cmd;
        // Only padaxis and size carry a second integer, so b is compared for those two kinds
        // alone.
        if (c.kind == kScriptPadAxis || c.kind == kScriptSize) EXPECT_EQ(d.b, c.b) << c.cmd;
    }
    const LauncherScriptCmd click = launcher_script_decode("click:300.5,150");
    EXPECT_TRUE(click.valid);
    EXPECT_FLOAT_EQ(click.x, 300.5f);
    EXPECT_FLOAT_EQ(click.y, 150.0f);
    // A click needs both coordinates, and each must be a real number.
    EXPECT_FALSE(launcher_script_decode("click:300").valid);
    EXPECT_FALSE(launcher_script_decode("click:nan,1").valid);
    EXPECT_STREQ(launcher_script_decode("text:h\xC3\xA9 y").arg, "h\xC3\xA9 y");
    EXPECT_STREQ(launcher_script_decode("key:escape").arg, "escape");
}

} // namespace
