// The default hotkey map by table: which events trigger which action,
// held keys, labels.
#include <gtest/gtest.h>

#include <string>

#include "host/host_keymap.h"

namespace {

TEST(HostKeymap, DefaultsMatchByKeyOrScancodeWithTheirModifierClasses)
{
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

    uint8_t keys[512] = {};
    EXPECT_EQ(host_keymap_down(1, keys, 0), 0);
    keys[43] = 1; // Tab
    EXPECT_EQ(host_keymap_down(1, keys, 0), 1);
    EXPECT_EQ(host_keymap_down(1, keys, 0x0040), 0);
    EXPECT_EQ(host_keymap_down(1, nullptr, 0), 0);
}

TEST(HostKeymap, Labels)
{
    const struct {
        int action;
        const char* want;
    } cases[] = {{5, "F8"}, {6, "F7"}, {0, "Alt+RETURN"}, {10, "Ctrl+L"}, {2, "KEYPAD +"}, {11, ""}};
    for (const auto& c : cases) {
        char buf[32];
        EXPECT_STREQ(host_keymap_label(c.action, buf, sizeof buf), c.want) << c.action;
    }
    char tiny[4];
    EXPECT_STREQ(host_keymap_label(10, tiny, sizeof tiny), "Ctr");
    EXPECT_STREQ(host_keymap_label(5, nullptr, 0), "");
}

} // namespace
