/*
 * Checks how one key in one section of an ini text is set, first on strings and then on a real
 * file. launcher_ini_kv_apply maps the old text to the new one, and launcher_ini_kv_write is
 * expected to make the same kind of change on disk and report success as 1 or 0.
 */
#include "launcher/launcher_ini_kv.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Sections and keys match without regard to case, and the line takes the caller's spelling: RESET
// = Q becomes Reset = F1. A new key goes after the section's last entry, before any blank lines.
// Line ends become LF.
TEST(LauncherIniKv, RewritesOneKey)
{
    struct Case {
        const char* name;
        const char* in;
        const char* section;
        const char* key;
        const char* value;
        const char* out;
    } cases[] = {
        {"missing file", "", "KeyMap", "Reset", "P", "[KeyMap]\nReset = P\n"},
        {"missing section, no final LF", "[Video]\nScale = 2", "KeyMap", "Reset", "P",
         "[Video]\nScale = 2\n\n[KeyMap]\nReset = P\n"},
        {"commented key uncommented", "[KeyMap]\n# Reset = Ctrl+R\nPause = P\n", "KeyMap", "reset", "F1",
         "[KeyMap]\nreset = F1\nPause = P\n"},
        {"active line wins over the comment", "[KeyMap]\n#Reset=Ctrl+R\nRESET = Q\n", "KeyMap", "Reset", "F1",
         "[KeyMap]\n#Reset=Ctrl+R\nReset = F1\n"},
        {"a name with a space is another section", "[ keymap]\r\n[keymap]\r\nReset = Q\r\n", "KeyMap", "Reset",
         "F2", "[ keymap]\n[keymap]\nReset = F2\n"},
        {"CRLF header", "[keymap]\r\nReset = Q\r\n\r\n[Video]\r\n", "KeyMap", "Reset", "F2",
         "[keymap]\nReset = F2\n\n[Video]\n"},
        {"null value", "[KeyMap]\n", "KeyMap", "Reset", nullptr, "[KeyMap]\nReset = \n"},
        {"duplicate section: first only", "[KeyMap]\nPause = P\n\n[Video]\n[KeyMap]\nReset = Q\n", "KeyMap",
         "Reset", "F3", "[KeyMap]\nPause = P\nReset = F3\n\n[Video]\n[KeyMap]\nReset = Q\n"},
        {"a longer key is another key", "[KeyMap]\nResetX = 1\n", "KeyMap", "Reset", "F4",
         "[KeyMap]\nResetX = 1\nReset = F4\n"},
        {"empty body: after the header", "[KeyMap]\n\n\n[Video]\n", "KeyMap", "Reset", "F5",
         "[KeyMap]\nReset = F5\n\n\n[Video]\n"},
        {"a longer section is another section", "[KeyMaps]\nReset = Q\n", "KeyMap", "Reset", "F6",
         "[KeyMaps]\nReset = Q\n\n[KeyMap]\nReset = F6\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launcher_ini_kv_apply(c.in, c.section, c.key, c.value), c.out) << c.name;
}

TEST(LauncherIniKv, WritesTheFileWhole)
{
    psxtest::TempDir dir("ini_kv");
    const std::string path = (dir.path() / "config.ini").string();
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the write reads it.
        std::ofstream(path, std::ios::binary) << "# top\r\n[KeyMap]\r\nReset = Q";
    }
    ASSERT_EQ(launcher_ini_kv_write(path.c_str(), "KeyMap", "Fullscreen", "Alt+Shift+Return"), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "# top\n[KeyMap]\nReset = Q\nFullscreen = Alt+Shift+Return\n");
    // The folder no does not exist; the write answers 0.
    EXPECT_EQ(launcher_ini_kv_write((dir.path() / "no" / "config.ini").string().c_str(), "KeyMap", "A", "B"), 0);
}

} // namespace
