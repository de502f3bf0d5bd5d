// The other console profiles' keyboard and pad binding files (NES, Genesis,
// Game Boy, the generic keybinds.ini and the SNES pad map): each store's
// reading rules, a round trip through its own file, and what it keeps of
// the lines it does not own.
#include <string.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/gb_binds.h"
#include "launcher/generic_keybinds.h"
#include "launcher/genesis_binds.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_read_file.h"
#include "launcher/nes_binds.h"
#include "launcher/snes_pad_map.h"
#include "support/temp_dir.h"

namespace {

using lntest::slurp;
using lntest::spit;

// SDL scancodes the cases use
enum : int32_t { kC = 6, kJ = 13, kQ = 20, kZ = 29, kX = 27, kReturn = 40, kSpace = 44, kF5 = 62, kKp8 = 96 };



// Each test gets a new fixture object and so its own directory. The stores under test keep their
// contents in globals, however, so every test starts by calling init or by reading its own file.
struct Binds : ::testing::Test {
    psxtest::TempDir dir{"consolebinds"};
    std::string path(const char* name) const { return dir.str(name); }
};

// Keyboard bindings for two players with sixteen buttons each, addressed by player number (1 or 2)
// and button index 0 to 15. The store finds its file from the path of the executable and writes
// the defaults there if none exists.
TEST_F(Binds, GenericFileIsCreatedReadAndRewritten)
{
    const std::string file = path("keybinds.ini");
    const std::string exe = path("game.exe");
    deduzoui_keybinds_init(exe.c_str());  // the file beside the given path
    const std::string created = slurp(file);
    ASSERT_FALSE(created.empty());
    EXPECT_NE(created.find("[player1]\na       = X\n"), std::string::npos);
    EXPECT_NE(created.find("select  = Right Shift\n"), std::string::npos);
    EXPECT_NE(created.find("l3      = None\n"), std::string::npos);

    // One input for several reading rules: keys and key names match in any case, spaces around
    // them are dropped, an unknown name or an empty value unbinds, and lines under an unknown
    // section are ignored.
    spit(file, "[player1]\nSTART = Return\nA = enter\nB = not a key\n[other]\nx = Q\n[player2]\n  y = Space  \nl2 =\n");
    deduzoui_keybinds_init(exe.c_str());
    EXPECT_EQ(deduzoui_keybinds_get_button(1, 6), kReturn);
    EXPECT_EQ(deduzoui_keybinds_get_button(1, 0), kReturn) << "alias";
    EXPECT_EQ(deduzoui_keybinds_get_button(1, 1), 0) << "unknown name unbinds";
    EXPECT_EQ(deduzoui_keybinds_get_button(1, 2), 22) << "a foreign section assigns nothing";
    EXPECT_EQ(deduzoui_keybinds_get_button(2, 3), kSpace);
    EXPECT_EQ(deduzoui_keybinds_get_button(2, 12), 0);
    // Index 16 is one past the last button. It reads as unbound and its name is a question mark.
    EXPECT_EQ(deduzoui_keybinds_get_button(1, 16), 0);
    EXPECT_STREQ(deduzoui_keybinds_button_name(16), "?");

    deduzoui_keybinds_set_button(2, 15, kF5);
    deduzoui_keybinds_set_button(7, 5, kJ);  // any player but 2 is the first
    ASSERT_EQ(deduzoui_keybinds_save(), 1);
    // Loading again replaces the values in memory, so what follows comes from the saved file.
    deduzoui_keybinds_init(exe.c_str());
    EXPECT_EQ(deduzoui_keybinds_get_button(2, 15), kF5);
    EXPECT_EQ(deduzoui_keybinds_get_button(1, 5), kJ);
    EXPECT_EQ(deduzoui_keybinds_get_button(1, 0), kReturn);

    uint8_t keys[512] = {};
    // Return is bound to both a and start of player 1, so one held key sets two bits. Together
    // with r the mask is 8 + 1 + 256 = 0x109.
    keys[kReturn] = keys[kJ] = 1;
    // a is bit 3, r (player 1's J) bit 0, start bit 8
    EXPECT_EQ(deduzoui_keybinds_read_player(keys, 1), (1u << 3) | (1u << 0) | (1u << 8));
    EXPECT_EQ(deduzoui_keybinds_read_player(nullptr, 1), 0u);
}

// A key may sit in one slot only. Duplicates are resolved when the file is read and again when a
// slot is set, where the new slot wins and the old one becomes none. Actions go by index: 0 is up,
// 2 left, 4 a, 5 b and 7 select.
TEST_F(Binds, GameBoyKeysSitInOneSlotAndOtherLinesStay)
{
    const std::string file = path("runtime_prefs.ini");
    // Z is a.0's default, also on b.0: b keeps it. F5 (nobody's default) on
    // up.1 and select.0: slot 0 wins.
    spit(file, "volume=3\n keyboard.b.0=key:29\nkeyboard.up.1=key:62\nkeyboard.select.0 = key:62\n"
               "# keyboard.x.0=key:1\n");
    rui_gb_binds_init(file.c_str());
    EXPECT_EQ(rui_gb_binds_get_slot(file.c_str(), 5, 0), kZ);
    // The file gives Z to b, so a loses its default and is left empty rather than sharing the key.
    EXPECT_EQ(rui_gb_binds_get_slot(file.c_str(), 4, 0), 0);
    EXPECT_EQ(rui_gb_binds_get_slot(file.c_str(), 7, 0), kF5);
    EXPECT_EQ(rui_gb_binds_get_slot(file.c_str(), 0, 1), 0);

    rui_gb_binds_set_slot(file.c_str(), 0, 0, 513);  // a mouse button: refused
    // The refused code leaves the default in place: 82 is the Up arrow.
    EXPECT_EQ(rui_gb_binds_get_slot(file.c_str(), 0, 0), 82);
    rui_gb_binds_set_slot(file.c_str(), 2, 1, kF5);  // taken off select.0
    EXPECT_EQ(rui_gb_binds_get_slot(file.c_str(), 7, 0), 0);
    const std::string text = slurp(file);
    // The foreign line is copied as it was, while the binding line is written anew and loses its
    // leading space.
    EXPECT_EQ(text.rfind("volume=3\nkeyboard.b.0=key:29\n", 0), 0u) << text;
    EXPECT_NE(text.find("keyboard.select.0=none\n"), std::string::npos);
    EXPECT_NE(text.find("keyboard.left.1=key:62\n"), std::string::npos);

    // Taken before loading again, to show that the rewritten file settles: reading it back
    // resolves no further duplicates and changes no slot.
    int32_t before[8][2];
    for (int a = 0; a < 8; a++)
        for (int s = 0; s < 2; s++) before[a][s] = rui_gb_binds_get_slot(file.c_str(), a, s);
    rui_gb_binds_init(file.c_str());
    for (int a = 0; a < 8; a++)
        for (int s = 0; s < 2; s++) EXPECT_EQ(rui_gb_binds_get_slot(file.c_str(), a, s), before[a][s]);
}

TEST_F(Binds, GenesisSectionsRoundTrip)
{
    const std::string file = path("settings.ini");
    spit(file, "[video]\nscale = 2\n\n[input.p1]\n  pad.A = axis:3\npad.B = axis:2:-\npad.C = none\nkey.Start = 62\n\n"
               "[Input.p2]\nkey.Up = 1\n");
    rui_genesis_binds_init(file.c_str());
    int32_t kind, code, dir;
    rui_genesis_binds_get_pad(file.c_str(), 0, 4, &kind, &code, &dir);
    // Packs kind, code and direction into one number for a single comparison: an axis is kind 2,
    // so axis:3 gives 231. No sign in the file means the positive direction. The axis:2:- below
    // gives 200 + 20 - 1 = 219.
    EXPECT_EQ(kind * 100 + code * 10 + dir, 2 * 100 + 3 * 10 + 1);
    rui_genesis_binds_get_pad(file.c_str(), 0, 5, &kind, &code, &dir);
    EXPECT_EQ(kind * 100 + code * 10 + dir, 2 * 100 + 2 * 10 - 1);
    rui_genesis_binds_get_pad(file.c_str(), 0, 6, &kind, &code, &dir);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(rui_genesis_binds_get_key(file.c_str(), 0, 7), kF5);
    // 12 is player 2's default for Up, so the 1 under [Input.p2] was not taken.
    EXPECT_EQ(rui_genesis_binds_get_key(file.c_str(), 1, 0), 12) << "a section of another case is not p2's";

    // Only the sign of the direction is kept: -9 is written as a minus and reads back as -1.
    rui_genesis_binds_set_pad(file.c_str(), 0, 11, 2, 5, -9);
    rui_genesis_binds_set_key(file.c_str(), 2, 0, kQ);  // p3 has no section yet
    rui_genesis_binds_set_key(file.c_str(), 4, 0, kQ);  // out of range
    const std::string text = slurp(file);
    EXPECT_EQ(text.rfind("[video]\nscale = 2\n\n[input.p1]\npad.A = axis:3:+\n", 0), 0u) << text;
    EXPECT_NE(text.find("key.Start = 62\nkey.Up = 82\n"), std::string::npos) << "added after the last filled line";
    // The new pad line goes at the end of p1's own lines, before the blank line, so the section
    // that follows keeps its spacing and its odd heading.
    EXPECT_NE(text.find("pad.Mode = axis:5:-\n\n[Input.p2]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n[input.p3]\nkey.Up = 20\n"), std::string::npos);

    // The store holds one file at a time. Opening another path drops the values in memory, so the
    // next read has to bring them back from the first file.
    rui_genesis_binds_init(path("other.ini").c_str());  // leave the store, then come back
    EXPECT_EQ(rui_genesis_binds_get_key(file.c_str(), 2, 0), kQ);
    rui_genesis_binds_get_pad(file.c_str(), 0, 11, &kind, &code, &dir);
    EXPECT_EQ(kind * 100 + code * 10 + dir, 2 * 100 + 5 * 10 - 1);
    // Resets player 1 alone. Start is Return again, and pad A is back to kind 1, code 1, direction
    // 0, packed as 110.
    rui_genesis_binds_reset(file.c_str(), 0);
    rui_genesis_binds_init(file.c_str());
    EXPECT_EQ(rui_genesis_binds_get_key(file.c_str(), 0, 7), kReturn);
    rui_genesis_binds_get_pad(file.c_str(), 0, 4, &kind, &code, &dir);
    EXPECT_EQ(kind * 100 + code * 10 + dir, 1 * 100 + 1 * 10 + 0);
}

// Players count from 0 here, and the same file also carries the zapper switches and the camera
// keys. Reading a file that lacks some camera keys adds them on disk without touching those
// already there.
TEST_F(Binds, NesCameraKeysZapperAndMouseButtons)
{
    const std::string fresh = path("new/keybinds.ini");
    // The directory is made first, so the init call only has to create the file in it.
    std::filesystem::create_directory(path("new"));
    rui_nes_binds_init(fresh.c_str());
    const std::string made = slurp(fresh);
    EXPECT_EQ(made.rfind("# NES Controller Keybinds\n", 0), 0u);
    EXPECT_NE(made.find("[player1]\na = Z\nb = X\nselect = \\\nstart = Return\n"), std::string::npos);
    EXPECT_NE(made.find("zoom_in = Keypad +\n"), std::string::npos);
    EXPECT_NE(made.find("[gamepad2]\na = a,b\n"), std::string::npos);

    const std::string file = path("keybinds.ini");
    spit(file, "[player1]\nA = Q\n[zapper]\nmouse = Yes\ncrosshair = on\n[camera]\nzoom_in = F5\n");
    rui_nes_binds_init(file.c_str());
    EXPECT_EQ(rui_nes_binds_get(file.c_str(), 0, 4), kQ);
    // Both start at the opposite of what is expected, so each check proves a write. Yes counts as
    // true, but on does not.
    int mouse = 0, crosshair = 1;
    rui_nes_zapper_get(file.c_str(), &mouse, &crosshair);
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(crosshair, 0);
    EXPECT_EQ(rui_nes_camera_bind_get(file.c_str(), 6), kF5);
    const std::string grown = slurp(file);
    EXPECT_NE(grown.find("look_up = Keypad 8\n"), std::string::npos) << "unnamed camera keys are added";
    // The key set by the file must not be added a second time with its default, Keypad +.
    EXPECT_EQ(grown.find("zoom_in = Keypad"), std::string::npos);

    // Mouse buttons are coded as 512 plus the button number, so 515 is button 3. Camera keys
    // accept these codes, unlike the Game Boy slots.
    rui_nes_camera_bind_set(file.c_str(), 0, 515);  // mouse button 3
    rui_nes_binds_set(file.c_str(), 3, 7, kJ);
    rui_nes_zapper_set(file.c_str(), 0, 1);
    // Moves the store to another file, so the checks below read what was saved and not what was
    // still in memory.
    rui_nes_binds_init(path("other.ini").c_str());
    EXPECT_EQ(rui_nes_camera_bind_get(file.c_str(), 0), 515);
    EXPECT_EQ(rui_nes_camera_bind_get(file.c_str(), 1), 90);
    EXPECT_EQ(rui_nes_binds_get(file.c_str(), 3, 7), kJ);
    rui_nes_zapper_get(file.c_str(), &mouse, &crosshair);
    // Packed as tens and units: mouse 0 and crosshair 1 give 1.
    EXPECT_EQ(mouse * 10 + crosshair, 1);
    rui_nes_camera_bind_reset(file.c_str());
    rui_nes_binds_reset(file.c_str(), 3);
    rui_nes_binds_init(file.c_str());
    // After both resets the camera key is Keypad 8 again, and the fourth player's button returns
    // to its default, unbound.
    EXPECT_EQ(rui_nes_camera_bind_get(file.c_str(), 0), kKp8);
    EXPECT_EQ(rui_nes_binds_get(file.c_str(), 3, 7), 0);
}

// A player's map holds twelve tokens in file order, while the binding page numbers its rows in
// another order: page row 8 is entry 10, and row 11 is entry 4. Profiles are separate sections
// named after a controller id.
TEST_F(Binds, SnesPadMapAndProfiles)
{
    const std::string file = path("config.ini");
    // The key is matched in any case and the list ends at the comment sign, so two tokens are read
    // and entries 2 to 11 stay at their defaults.
    spit(file, "[gamepadmap]\n controls = A, B # note\nDeadzone = 3\n");
    SnesPadMap map;
    snes_pad_map_read(file.c_str(), 1, map);
    EXPECT_STREQ(map[0], "A");
    EXPECT_STREQ(map[1], "B");
    EXPECT_STREQ(map[2], "DpadLeft") << "the rest keep their defaults";
    snes_pad_map_read(file.c_str(), 2, map);
    EXPECT_STREQ(map[0], "DpadUp");

    // the L row (page row 8) takes the left trigger as "L2"; a negative pull changes nothing
    EXPECT_EQ(snes_pad_map_bind(file.c_str(), 1, 8, 2, 4, -1), 0);
    EXPECT_EQ(snes_pad_map_bind(file.c_str(), 1, 8, 2, 4, 1), 1);
    EXPECT_EQ(snes_pad_map_bind(file.c_str(), 1, 11, 0, 0, 0), 1);  // select row cleared
    snes_pad_map_read(file.c_str(), 1, map);
    EXPECT_STREQ(map[10], "L2");
    EXPECT_STREQ(map[4], "");
    char label[32];
    snes_pad_token_label(map[10], label, sizeof label);
    EXPECT_STREQ(label, "L2");
    snes_pad_token_label(map[4], label, sizeof label);
    EXPECT_STREQ(label, "(unbound)");
    // Tokens are matched without regard to case, and the label shown is the L1 name rather than
    // the stored one.
    snes_pad_token_label("lb", label, sizeof label);
    EXPECT_STREQ(label, "L1");
    // The first bind writes the whole map out, defaults included, and drops the trailing note. The
    // cleared Select row stays as an empty place between two commas, because the position of a
    // token is what names its button.
    EXPECT_EQ(slurp(file), "[gamepadmap]\nControls = A, B, DpadLeft, DpadRight, , Start, B, A, Y, X, L2, Rb\n"
                           "Deadzone = 3\n");

    snes_pad_profile_save(file.c_str(), "0300abcd", map, 140, "Pad One");
    // The id is compared without regard to case.
    EXPECT_EQ(snes_pad_profile_exists(file.c_str(), "0300ABCD"), 1);
    // Deleting empties the values but leaves the section in the file. An emptied section counts as
    // absent.
    snes_pad_profile_delete(file.c_str(), "0300abcd");
    EXPECT_EQ(snes_pad_profile_exists(file.c_str(), "0300abcd"), 0);
    EXPECT_NE(slurp(file).find("[Controller.0300abcd]\nControls = \nDeadzone = \nName = \nNameCustom = 0\n"),
              std::string::npos);
    int32_t deadzone = 0;
    char name[64] = "kept";
    snes_pad_profile_apply(file.c_str(), 1, "0300abcd", &deadzone, name, sizeof name);
    // With no stored value the dead zone becomes the default 10, while the name buffer is left as
    // it was.
    EXPECT_EQ(deadzone, 10);
    EXPECT_STREQ(name, "kept");
    snes_pad_map_read(file.c_str(), 1, map);
    EXPECT_STREQ(map[10], "L2") << "an emptied profile keeps the player's map";

    snes_pad_map_defaults(map);
    snes_pad_profile_save(file.c_str(), "beef", map, 140, "Pad Two");
    snes_pad_profile_rename(file.c_str(), "beef", "Mine");
    snes_pad_profile_apply(file.c_str(), 2, "beef", &deadzone, name, sizeof name);
    // The profile was saved with 140, and 100 is the upper limit that comes back.
    EXPECT_EQ(deadzone, 100);
    EXPECT_STREQ(name, "Mine");
    snes_pad_map_read(file.c_str(), 2, map);
    EXPECT_STREQ(map[4], "Back");

    EXPECT_STREQ(rui_snes_pad_binds_legacy_token("DpadUp"), "dpup");
    EXPECT_EQ(rui_snes_pad_binds_legacy_token("Triangle"), nullptr);
    // Row 10 is Start, entry 5 of the map. The page has twelve rows, 0 to 11, so 12 has no entry
    // and gives -1.
    EXPECT_EQ(rui_snes_pad_binds_index_from_ui(10), 5);
    EXPECT_EQ(rui_snes_pad_binds_index_from_ui(12), -1);
}

}  // namespace
