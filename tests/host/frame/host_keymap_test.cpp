// The hotkey map by table: which events trigger which action with the
// defaults, held keys, labels; and what the [keymap] section of a
// config.ini binds, keeping the defaults of the actions it does not name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/frame/host_keymap.h"
#include "support/temp_dir.h"

namespace {

// Loads the hotkey map from nothing, from text or from a file, then asks it which events, held
// keys and labels belong to numbered actions. The map is shared by the whole process, so the
// fixture loads a null path before and after each test to bring the defaults back. Key codes,
// scancodes and modifier bits are passed as plain numbers, so no window or keyboard is needed.
// Loading always comes first; the queries then read whatever the last load left.
class HostKeymap : public testing::Test {
protected:
    void SetUp() override { host_keymap_load(nullptr); }
    void TearDown() override { host_keymap_load(nullptr); }
};

TEST_F(HostKeymap, DefaultsMatchByKeyOrScancodeWithTheirModifierClasses)
{
    // One key can serve two actions that differ only in modifiers: plain F is action 4, while
    // Ctrl+F is action 0 and must not fire action 4 as well. The rows for actions 11 and -1 pass a
    // key that is bound elsewhere, so their 0 comes from the action number.
    const struct {
        int action, key, scancode, mods;
        int want;
    } cases[] = {
        {5, 0x40000041, 65, 0, 1},      // F8 rewinds
        {5, 0x40000041, 0, 0, 1},       // by keycode alone
        {5, 0, 65, 0, 1},               // by scancode alone
        {5, 0x40000041, 65, 0x0001, 0}, // Shift+F8 is not F8
        {5, 0x40000041, 65, 0x1000, 1}, // Num Lock does not count
        {6, 0x40000040, 64, 0, 1},      // F7 the save-state menu
        {0, 0x0D, 40, 0x0100, 1},       // left Alt + Return
        {0, 0x0D, 40, 0, 0},
        {4, 0x66, 9, 0, 1},             // F alone: the performance display
        {4, 0x66, 9, 0x0040, 0},
        {0, 0x66, 9, 0x0080, 1},        // right Ctrl + F: fullscreen
        {10, 0x40000043, 67, 0, 1},
        {11, 0x40000041, 65, 0, 0},
        {-1, 0x40000041, 65, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host_keymap_match_event(c.action, c.key, c.scancode, c.mods), c.want)
            << c.action << " " << c.key << " " << c.scancode << " " << c.mods;

    // The held-key query indexes this array by scancode, one byte per key, and takes the modifiers
    // as a separate argument.
    uint8_t keys[512] = {};
    EXPECT_EQ(host_keymap_down(1, keys, 0), 0);
    keys[43] = 1; // Tab
    EXPECT_EQ(host_keymap_down(1, keys, 0), 1);
    // With left Ctrl held, Tab is still down in the array, but the binding has no modifier and so
    // does not count.
    EXPECT_EQ(host_keymap_down(1, keys, 0x0040), 0);
    EXPECT_EQ(host_keymap_down(1, nullptr, 0), 0);
}

TEST_F(HostKeymap, Labels)
{
    const struct {
        int action;
        const char* want;
    } cases[] = {{5, "F8"}, {6, "F7"}, {0, "Alt+RETURN"}, {10, "Ctrl+L"}, {2, "KEYPAD +"}, {11, ""}};
    for (const auto& c : cases) {
        char buf[32];
        EXPECT_STREQ(host_keymap_label(c.action, buf, sizeof buf), c.want) << c.action;
    }
    // Four bytes hold three characters and the terminator, so "Ctrl+L" is cut to "Ctr".
    char tiny[4];
    EXPECT_STREQ(host_keymap_label(10, tiny, sizeof tiny), "Ctr");
    EXPECT_STREQ(host_keymap_label(5, nullptr, 0), "");
}

// Keys without a character have their scancode with bit 30 set as key code: F5 is scancode 62, or
// 0x3E, giving 0x4000003E. Tab has a character, so its code is 0x09.
constexpr int kTab = 0x09, kTabSc = 43, kF5 = 0x4000003E, kF5Sc = 62, kF8 = 0x40000041, kF8Sc = 65;
constexpr int kF11 = 0x40000044, kF11Sc = 68;

struct Event {
    int action, key, scancode, mods, want;
};

TEST_F(HostKeymap, TheKeymapSectionOfConfigIni)
{
    // The 511 x's fill one whole piece, so the next starts exactly at "Turbo". With one x fewer
    // the T would fall into the first piece and "urbo = F5" would bind nothing.
    const std::string long_line = std::string(511, 'x') + "Turbo = F5\n";
    const struct Case {
        const char* what;
        std::string ini;
        std::vector<Event> events;
    } cases[] = {
        {"one key replaces both defaults; other actions keep theirs",
         "[keymap]\nFullscreen = F11\n",
         {{0, kF11, kF11Sc, 0, 1}, {0, 0x0D, 40, 0x0100, 0}, {0, 0x66, 9, 0x0040, 0}, {1, kTab, kTabSc, 0, 1}}},
        {"unbound, None and an empty value leave no key and no default",
         "[keymap]\nRewind = (UNBOUND)\nTurbo = none\nScanlines =\n",
         {{5, kF8, kF8Sc, 0, 0}, {1, kTab, kTabSc, 0, 0}, {7, 0x4000003F, 63, 0, 0}, {6, 0x40000040, 64, 0, 1}}},
        {"a key SDL does not know is skipped, the line's other keys count",
         "[keymap]\nTurbo = NoSuchKey, F5\nVolumeUp = NoSuchKey\n",
         {{1, kF5, kF5Sc, 0, 1}, {1, kTab, kTabSc, 0, 0}, {2, 0x40000057, 87, 0, 0}}},
        {"names and keys in any case under a header in capitals",
         "turbo = f5\n[KEYMAP]\nturbo = f5\n",
         {{1, kF5, kF5Sc, 0, 1}, {1, kTab, kTabSc, 0, 0}}},
        {"another section, a spaced header, comments and lines without '=' bind nothing",
         "[controls]\nTurbo = F5\n[ keymap ]\nTurbo = F5\n[keymap]\n# Turbo = F5\n  ; Turbo = F5\nTurbo F5\n",
         {{1, kTab, kTabSc, 0, 1}, {1, kF5, kF5Sc, 0, 0}}},
        {"five keys keep the first four",
         "[keymap]\nTurbo = A, B,, C , D, E\n",
         {{1, 'a', 4, 0, 1}, {1, 'd', 7, 0, 1}, {1, 'e', 8, 0, 0}}},
        {"prefixes in any case and order; left and right Ctrl alike",
         "[keymap]\nTurbo = ctrl+SHIFT+q\n",
         {{1, 'q', 20, 0x0041, 1}, {1, 'q', 20, 0x0082, 1}, {1, 'q', 20, 0x0040, 0}, {1, 'q', 20, 0, 0}}},
        {"the scancode matches another layout's key code; scancode 0 needs the key code",
         "[keymap]\nTurbo = Q\n",
         {{1, 'a', 20, 0, 1}, {1, 'a', 0, 0, 0}, {1, 'q', 0, 0, 1}}},
        {"a later line for the action replaces the earlier one",
         "[keymap]\r\nTurbo = F5\r\nTurbo = F8\r\n",
         {{1, kF8, kF8Sc, 0, 1}, {1, kF5, kF5Sc, 0, 0}}},
        {"a line past 511 characters goes on as a line of its own",
         "[keymap]\n" + long_line,
         {{1, kF5, kF5Sc, 0, 1}, {1, kTab, kTabSc, 0, 0}}},
    };
    // Nothing is reset between rows, so each load has to start again from the defaults. The row
    // with [controls] depends on it: it expects Tab for Turbo although the row before bound F5.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        host_keymap_load_text(c.ini.data(), c.ini.size());
        const std::string err = testing::internal::GetCapturedStderr();
        for (const Event& e : c.events)
            EXPECT_EQ(host_keymap_match_event(e.action, e.key, e.scancode, e.mods), e.want)
                << c.what << ": action " << e.action << " key " << std::hex << e.key << " scancode " << std::dec
                << e.scancode << " mods " << std::hex << e.mods;
        // The expected warning follows from the row's own text, so rows without NoSuchKey also
        // check that the warning stays away.
        const bool unknown = c.ini.find("NoSuchKey") != std::string::npos;
        EXPECT_EQ(err.find("host_keymap: unknown key 'NoSuchKey'\n") != std::string::npos, unknown) << c.what << err;
    }
}

TEST_F(HostKeymap, LabelsOfTheBindingsReadFromAFile)
{
    psxtest::TempDir dir("keymap");
    const std::string path = dir.str("config.ini");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. In "Turbo = =" the first sign separates and the second is the key.
    std::ofstream(path, std::ios::binary) << "[keymap]\nTurbo = =\nRewind = None\nScanlines = Shift+Alt+Ctrl+A\n";
    host_keymap_load(path.c_str());
    char buf[32];
    EXPECT_STREQ(host_keymap_label(1, buf, sizeof buf), "EQUAL");
    EXPECT_STREQ(host_keymap_label(5, buf, sizeof buf), "") << "unbound by the file: no F8 either";
    // The label has its own fixed prefix order, Ctrl, Alt, Shift, whatever order the file used.
    EXPECT_STREQ(host_keymap_label(7, buf, sizeof buf), "Ctrl+Alt+Shift+A");
    EXPECT_STREQ(host_keymap_label(6, buf, sizeof buf), "F7");
    // a file that is gone gives the defaults back
    host_keymap_load(dir.str("missing.ini").c_str());
    EXPECT_STREQ(host_keymap_label(5, buf, sizeof buf), "F8");
    EXPECT_EQ(host_keymap_match_event(1, kTab, kTabSc, 0), 1);
}

} // namespace
