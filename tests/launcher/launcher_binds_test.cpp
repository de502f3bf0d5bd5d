/*
 * Drives the launcher's key binding glue under the PSX profile, with config.ini and keybinds.ini
 * in a temporary folder. Edits go through the launcher_binds setters, show up as label texts in
 * the model and land in the two files. The tests then open those files with the game's own
 * readers, so launcher and game must agree on the format. Bindings are also held outside the
 * model, which is why the fixture clears them before and after each test.
 */
#include "launcher/launcher_binds.h"

#include <string.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "config/keybinds.h"
#include "host/frame/host_events.h"
#include "host/frame/host_keymap.h"
#include "launcher/launcher_pad_store.h"
#include "support/temp_dir.h"

namespace {

class Binds : public ::testing::Test {
protected:
    // Must stay declared before config and keybinds, whose initialisers call dir.path().
    psxtest::TempDir dir{"launcher_binds"};
    std::string config = (dir.path() / "config.ini").string();
    std::string keybinds = (dir.path() / "keybinds.ini").string();
    std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
    void SetUp() override
    {
        rui_pad_binds_forget_all();
        // Has to come before the profile is set, as it would wipe that pointer.
        memset(m.get(), 0, sizeof *m);
        m->profile = &kSystemProfilePsx;
    }
    void TearDown() override
    {
        launcher_binds_load(nullptr, nullptr, nullptr);
        rui_pad_binds_forget_all();
    }
    void load() { launcher_binds_load(m.get(), config.c_str(), keybinds.c_str()); }
    std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(Binds, KeyMapTextsFromConfig)
{
    // Only the [keymap] section counts, so Reset = Q under [Video] is ignored. Section and key
    // names match in either case, and the trailing comment and carriage return are dropped. The
    // temporary stream closes at the end of the statement, so load() sees the whole text.
    std::ofstream(config, std::ios::binary) << "[Video]\nReset = Q\n[keymap]\n  reset = none # gone\r\n"
                                            << "Pause=Shift+F2\nResetX = 1\n# Rewind = F1\nTurbo =\n";
    load();
    EXPECT_STREQ(m->hotkey_labels[1], "(unbound)");
    EXPECT_STREQ(m->hotkey_labels[2], "Shift+F2");
    EXPECT_STREQ(m->hotkey_labels[4], "(unbound)");
    // The Rewind line is commented out, so the default F8 remains.
    EXPECT_STREQ(m->hotkey_labels[14], "F8");
    EXPECT_STREQ(m->hotkey_labels[5], ""); // an empty default stays empty
    EXPECT_STREQ(m->hotkey_labels[0], "Alt+Return");
    // input.ini appears beside keybinds.ini
    EXPECT_TRUE(std::ifstream(dir.path() / "input.ini").good());
}

TEST_F(Binds, HotkeyRoundTripsThroughTheGamesKeymap)
{
    load();
    const int32_t kReturn = 13, kF7 = 0x40000040;
    const uint32_t kAltShift = 0x0100 | 0x0001;
    launcher_binds_set_hotkey(m.get(), 0, kReturn, kAltShift);
    EXPECT_STREQ(m->hotkey_labels[0], "Alt+Shift+Return");
    launcher_binds_set_hotkey(m.get(), 16, kF7, 0x0040);
    // Key 0 clears the action: it shows as (unbound) and is written as None, which keeps the
    // default F8 from coming back on the next load.
    launcher_binds_set_hotkey(m.get(), 14, 0, 0);
    EXPECT_STREQ(m->hotkey_labels[14], "(unbound)");
    // Index 18 is out of range for this edit: the expected file below has no line for it.
    launcher_binds_set_hotkey(m.get(), 18, kReturn, 0);
    EXPECT_EQ(read(config), "[KeyMap]\nFullscreen = Alt+Shift+Return\nOpenLauncher = Ctrl+F7\nRewind = None\n");

    host_keymap_load(config.c_str());
    EXPECT_TRUE(host_keymap_match(HOST_KEY_FULLSCREEN, kReturn, kAltShift));
    // Modifiers must match in full; Alt alone does not trigger Alt+Shift+Return.
    EXPECT_FALSE(host_keymap_match(HOST_KEY_FULLSCREEN, kReturn, 0x0100));
    EXPECT_TRUE(host_keymap_match(HOST_KEY_OPEN_LAUNCHER, kF7, 0x0040));
    EXPECT_FALSE(host_keymap_match(HOST_KEY_REWIND, 0x40000041, 0)); // F8, the default, is gone
    host_keymap_load(nullptr);

    // and the launcher reads back what it wrote
    auto again = std::make_unique<LauncherModel>();
    // A second, zeroed model proves that the labels come from the file and are not left over from
    // m.
    memset(again.get(), 0, sizeof *again);
    again->profile = &kSystemProfilePsx;
    launcher_binds_load(again.get(), config.c_str(), keybinds.c_str());
    EXPECT_STREQ(again->hotkey_labels[0], "Alt+Shift+Return");
    EXPECT_STREQ(again->hotkey_labels[14], "(unbound)");
}

TEST_F(Binds, KeyboardRowsAndTheGamesReader)
{
    load();
    const int32_t kScancodeX = 27;
    launcher_binds_set_button_slot(m.get(), 1, 6, 0, kScancodeX); // cross
    // Mouse buttons are coded as 512 plus the button number, so 515 is Mouse3.
    launcher_binds_set_button_slot(m.get(), 1, 6, 1, 515);
    EXPECT_STREQ(m->key_labels[0][6], "X");
    EXPECT_STREQ(m->key_labels_alt[0][6], "Mouse3");
    launcher_binds_set_button_slot(m.get(), 1, 6, 1, kScancodeX); // the same key moves to slot 1
    EXPECT_STREQ(m->key_labels[0][6], "(unbound)");
    EXPECT_STREQ(m->key_labels_alt[0][6], "X");
    // Slot 0 now holds 28 (Y) and slot 1 holds 27 (X), the pair the game's reader must return
    // below.
    launcher_binds_set_button_slot(m.get(), 1, 6, 0, kScancodeX + 1);

    // Players count from 1 here and label rows from 0, so player 7 is row 6; the edit leaves it
    // unbound.
    launcher_binds_set_button(m.get(), 7, 6, kScancodeX);
    EXPECT_STREQ(m->key_labels[6][6], "(unbound)");
    EXPECT_STREQ(m->key_labels_alt[6][6], "(unbound)");

    psx_keybinds_init((dir.path() / "kelvanite").string().c_str());
    // The game's button index is looked up by name instead of assuming it equals the launcher's
    // row 6. If the name is missing, -1 stops the test before it is used as an index.
    int cross = -1;
    for (int i = 0; i < psx_keybinds_button_count(); ++i)
        if (strcmp(psx_keybinds_button_name(i), "cross") == 0) cross = i;
    ASSERT_GE(cross, 0);
    EXPECT_EQ(psx_keybinds_get_button(1, cross), kScancodeX + 1);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, cross), kScancodeX);

    // no pad identifier: a reset goes to the keyboard bindings
    launcher_binds_reset_player(m.get(), 1);
    EXPECT_STRNE(m->key_labels[0][6], "Y");
}

TEST(BindsKeyNames, DisplayNames)
{
    // 513 and 517 are the ends of the mouse range; 518 lies just past it and reads as unbound.
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {{0, "(unbound)"}, {513, "Mouse1"}, {517, "Mouse5"}, {4, "A"}, {40, "Return"}, {518, "(unbound)"}};
    for (const Case& c : cases) {
        char out[32];
        launcher_binds_key_display_name(c.code, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.code;
    }
}

} // namespace
