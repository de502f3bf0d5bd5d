/*
 * Drives the pad-binding store against a scratch input.ini and reads the result back in two ways:
 * as raw text and through the game's own parser, input_ini_apply. A test usually writes a file,
 * calls init on it, changes or reads rows by pad id and row number, and compares labels. An empty
 * id stands for the shared [mapping] section; a pad's id selects its own section. The store
 * remembers what it read between calls, so the fixture empties it before and after each test, and
 * one test empties it midway to prove that changes reached the disk.
 */
#include "launcher/launcher_pad_store.h"

#include <string.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "host/input/host_input_ini.h"
#include "host/input/host_input_map.h"
#include "launcher/launcher_psx_pads.h"
#include "support/temp_dir.h"

namespace {

const char kGuid[] = "030000005e0400008e02000014010000";

// The game's entry of that name (its order is not the launcher's).
const PsxButtonMap& entry(const PsxButtonMapArray& map, const char* key)
{
    for (const PsxButtonMap& e : map)
        if (strcmp(e.key, key) == 0) return e;
    // A missing key is recorded as a failure without ending the test. A reference must still be
    // returned, so the first row stands in for it.
    ADD_FAILURE() << key;
    return map[0];
}

class PadStore : public ::testing::Test {
protected:
    psxtest::TempDir dir{"pad_store"};
    std::string path = (dir.path() / "input.ini").string();
    void SetUp() override { rui_pad_binds_forget_all(); }
    void TearDown() override { rui_pad_binds_forget_all(); }
    // Binary mode keeps the line ends exactly as given, which the test with mixed CR LF and LF
    // input depends on.
    void put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string file()
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string label(const char* guid, int row)
    {
        char out[32];
        rui_psx_pad_binds_label(path.c_str(), guid, row, out, sizeof out);
        return out;
    }
};

TEST_F(PadStore, TheGamesOwnFileIsLeftAlone)
{
    put(input_ini_default_text());
    rui_psx_pad_binds_init(path.c_str());
    EXPECT_EQ(file(), input_ini_default_text());
    EXPECT_EQ(label(kGuid, 16), "lefty-");
}

TEST_F(PadStore, OldFileGainsStickRowsAndKeepsItsOtherLines)
{
    // The input mixes blank lines, a CR LF and a mapping without stick rows. After init the blank
    // lines and the CR are gone, while the comment and the [controller] lines keep their order.
    put("; mine\n\n[controller]\r\nenabled = true\n\n[mapping]\nup = dpup\ncross = a, b\nsquare = none\n");
    rui_psx_pad_binds_init(path.c_str());
    const std::string text = file();
    const std::string kept = "; mine\n[controller]\nenabled = true\n[mapping]\n";
    EXPECT_EQ(text.substr(0, kept.size()), kept);
    EXPECT_EQ(text.find("\n\n[controller]"), std::string::npos);
    EXPECT_NE(text.find("\nrs_right  = rightx+\n"), std::string::npos) << text;
    // the whole source list stays; unbound is written as "none"
    EXPECT_NE(text.find("\ncross     = a, b\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nsquare    = none\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[gamepads]"), std::string::npos);
}

TEST_F(PadStore, DpadHealOnOpen)
{
    // Both sections hold a d-pad row with the wrong direction: shared up reads dpdown, and left of
    // pad abc reads dpright. Init must turn each back to its own direction.
    put("[mapping]\nup = dpdown\ndown = dpdown\nls_up = lefty-\n[mapping.abc]\nleft = dpright\nls_up = lefty-\n");
    rui_psx_pad_binds_init(path.c_str());
    EXPECT_EQ(label("", 0), "dpup");
    EXPECT_EQ(label("abc", 2), "dpleft");
    // what the game reads back
    host_input_map_reset();
    // Reset comes first so that bindings applied by an earlier test cannot satisfy the checks
    // below.
    input_ini_apply(file());
    EXPECT_EQ(entry(controller_map, "up").sources, parse_source_list("dpup"));
    EXPECT_EQ(entry(controller_map_for_guid("abc"), "left").sources, parse_source_list("dpleft"));
}

TEST_F(PadStore, RowsPadsAndNames)
{
    put("[mapping]\nup = dpup, lefty-\nl1 = none\nls_up = lefty-\n");
    const char* p = path.c_str();
    rui_psx_pad_binds_init(p);
    // a new pad inherits the shared rows; an unbound shared row gives the default
    ASSERT_EQ(rui_psx_pad_binds_set(p, kGuid, 6, 1, 1, 0), 1); // cross = b
    EXPECT_EQ(label(kGuid, 0), "dpup, lefty-");
    EXPECT_EQ(label(kGuid, 8), "leftshoulder");
    EXPECT_EQ(label(kGuid, 6), "b");
    ASSERT_EQ(rui_psx_pad_binds_set(p, kGuid, 17, 2, 0, -1), 1);
    EXPECT_EQ(label(kGuid, 17), "leftx-");
    ASSERT_EQ(rui_psx_pad_binds_set(p, kGuid, 17, 2, 3, 1), 1);
    EXPECT_EQ(label(kGuid, 17), "righty+");
    ASSERT_EQ(rui_psx_pad_binds_set(p, kGuid, 7, 0, 0, 0), 1);
    EXPECT_EQ(label(kGuid, 7), "x"); // a cleared pad row shows the shared row
    EXPECT_EQ(label(kGuid, 24), "(unbound)");
    EXPECT_EQ(rui_psx_pad_binds_set(p, "", 1, 1, 0, 0), 0);

    char guid[40], name[64];
    ASSERT_EQ(rui_psx_pad_binds_known_count(p), 1);
    ASSERT_EQ(rui_psx_pad_binds_known_at(p, 0, guid, sizeof guid, name, sizeof name), 1);
    EXPECT_STREQ(guid, kGuid);
    // The fallback name ends in the last eight digits of the id. The literal is split because the
    // digits would otherwise be read as part of the hex escape.
    EXPECT_STREQ(name, "Controller \xE2\x80\xA6" "14010000");
    EXPECT_EQ(rui_psx_pad_binds_known_at(p, 1, guid, sizeof guid, name, sizeof name), 0);

    // The generic name "Gamepad" is not kept, and a dead zone of 150 is held at 100.
    rui_psx_pad_binds_remember(p, kGuid, "Gamepad", 150);
    EXPECT_EQ(rui_psx_pad_binds_deadzone(p, kGuid), 100);
    rui_psx_pad_binds_name(p, kGuid, name, sizeof name);
    EXPECT_STREQ(name, "");
    rui_psx_pad_binds_rename(p, kGuid, "Mine");
    // A name given by rename outlasts the one the device reports, and -1 leaves the stored dead
    // zone at 100, as the check after the reload shows.
    rui_psx_pad_binds_remember(p, kGuid, "SDL Pad", -1);
    rui_psx_pad_binds_name(p, kGuid, name, sizeof name);
    EXPECT_STREQ(name, "Mine");
    EXPECT_EQ(rui_psx_pad_binds_name_is_custom(p, kGuid), 1);
    EXPECT_EQ(rui_psx_pad_binds_deadzone(p, "other"), 10);

    // everything survives a fresh read of the file
    rui_pad_binds_forget_all();
    rui_psx_pad_binds_init(p);
    rui_psx_pad_binds_name(p, kGuid, name, sizeof name);
    EXPECT_STREQ(name, "Mine");
    EXPECT_EQ(rui_psx_pad_binds_name_is_custom(p, kGuid), 1);
    EXPECT_EQ(rui_psx_pad_binds_deadzone(p, kGuid), 100);
    EXPECT_EQ(label(kGuid, 17), "righty+");
    EXPECT_EQ(label("", 0), "dpup, lefty-");

    // and the game reads the same bindings from it
    host_input_map_reset();
    input_ini_apply(file());
    const PsxButtonMapArray& map = controller_map_for_guid(kGuid);
    EXPECT_EQ(entry(map, "up").sources, parse_source_list("dpup, lefty-"));
    EXPECT_EQ(entry(map, "cross").sources, parse_source_list("b"));
    EXPECT_EQ(entry(map, "ls_down").sources, parse_source_list("righty+"));
    // The pad showed the default for l1, but the shared row must stay unbound.
    EXPECT_TRUE(entry(controller_map, "l1").sources.empty());
    EXPECT_EQ(entry(controller_map, "up").sources.size(), 2u);

    rui_psx_pad_binds_delete(p, kGuid);
    EXPECT_EQ(rui_psx_pad_binds_known_count(p), 0);
    EXPECT_EQ(file().find("[mapping.0300"), std::string::npos);
}

TEST_F(PadStore, SixteenPadsAtMost)
{
    rui_psx_pad_binds_init(path.c_str());
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(rui_psx_pad_binds_remember(path.c_str(), ("pad" + std::to_string(i)).c_str(), "P", -1), 1);
    // Ids pad0 to pad15 fill the store; the seventeenth is refused with 0 and the count stays at
    // 16.
    EXPECT_EQ(rui_psx_pad_binds_remember(path.c_str(), "pad16", "P", -1), 0);
    EXPECT_EQ(rui_psx_pad_binds_known_count(path.c_str()), 16);
}

TEST(PadStorePaths, Sibling)
{
    struct Case {
        const char* base;
        const char* file;
        const char* out;
    } cases[] = {{"/a/b/keybinds.ini", "input.ini", "/a/b/input.ini"},
                 {"C:\\g\\x/keybinds.ini", "input.ini", "C:\\g\\x/input.ini"},
                 {"C:/g\\keybinds.ini", "input.ini", "C:/g\\input.ini"},
                 {"keybinds.ini", "input.ini", "input.ini"},
                 {nullptr, "input.ini", "input.ini"},
                 {"/a/", "", ""}};
    for (const Case& c : cases) {
        char out[64];
        rui_pad_binds_sibling_path(c.base, c.file, out, sizeof out);
        EXPECT_STREQ(out, c.out) << (c.base ? c.base : "null");
    }
    // Six bytes hold "/a/b/" and the terminator, so the joined path is cut there and still ends
    // properly.
    char small[6];
    rui_pad_binds_sibling_path("/a/b/c", "input.ini", small, sizeof small);
    EXPECT_STREQ(small, "/a/b/");
}

} // namespace
