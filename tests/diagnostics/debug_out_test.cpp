// The commands' output folder: only bare names, never an overwrite.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "../support/temp_dir.h"
#include "diagnostics/debug_out.h"

namespace {

// Reads a file's exact bytes. A file that cannot be opened gives an empty string, so a match with
// nonempty text also proves that the file is there.
std::string slurp(const std::filesystem::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Points the output folder into a temporary directory without creating it. The destructor body
// resets the setting before the member tmp is destroyed, so the setting does not outlive the
// directory.
struct OutDir {
    psxtest::TempDir tmp{"psx_debug_out"};
    OutDir() { debug_out_set_dir(tmp / "debug_out"); }
    ~OutDir() { debug_out_set_dir({}); }
    std::filesystem::path dir() const { return tmp / "debug_out"; }
};

TEST(DebugOut, NamesTable)
{
    // Two dots in a row are refused anywhere in a name, as in "x..y", while a single leading dot
    // is fine. Separators, colons and control characters are refused too.
    struct Case {
        const char *name;
        bool ok;
    } cases[] = {
        {"overlay_fp.json", true}, {"x", true}, {".hidden", true}, {"a b.csv", true},
        {"", false}, {"a/b", false}, {"/etc/passwd", false}, {"..", false}, {"../x", false},
        {"x..y", false}, {"a\\b", false}, {"c:x", false}, {"tab\tname", false}, {"del\x7f", false},
    };
    for (const Case &c : cases) EXPECT_EQ(debug_out_name_ok(c.name), c.ok) << "'" << c.name << "'";
    EXPECT_FALSE(debug_out_name_ok(nullptr));
    // 255 characters is the longest name accepted.
    EXPECT_TRUE(debug_out_name_ok(std::string(255, 'n').c_str()));
    EXPECT_FALSE(debug_out_name_ok(std::string(256, 'n').c_str()));
}

TEST(DebugOut, DefaultFolderIsBesideTheProgram)
{
    EXPECT_EQ(debug_out_dir().filename(), "debug_out");
    EXPECT_FALSE(debug_out_dir().parent_path().empty());
}

TEST(DebugOut, CreatesFolderAndNeverOverwrites)
{
    OutDir out;
    std::string err;
    ASSERT_EQ(debug_out_write(nullptr, "a.json", "[]\n", 3, &err), DebugOutResult::written) << err;
    EXPECT_EQ(slurp(out.dir() / "a.json"), "[]\n");

    // An empty subfolder means the same as null: the call meets the file written above and leaves
    // its content alone.
    EXPECT_EQ(debug_out_write("", "a.json", "other", 5, &err), DebugOutResult::exists);
    EXPECT_STREQ(debug_out_result_text(DebugOutResult::exists), "file exists");
    EXPECT_EQ(slurp(out.dir() / "a.json"), "[]\n");

    ASSERT_EQ(debug_out_write("overlays", "0000ABCD.bin", "xy", 2), DebugOutResult::written);
    EXPECT_EQ(slurp(out.dir() / "overlays" / "0000ABCD.bin"), "xy");
}

TEST(DebugOut, RefusesPathsAndCreatesNothing)
{
    OutDir out;
    const char *names[] = {"../escape.json", "sub/x.json", "/tmp/x.json"};
    for (const char *n : names) {
        EXPECT_EQ(debug_out_write(nullptr, n, "x", 1), DebugOutResult::bad_name) << n;
        EXPECT_STREQ(debug_out_result_text(DebugOutResult::bad_name), "bad file name");
    }
    // The subfolder must be a bare name as well.
    EXPECT_EQ(debug_out_write("../up", "x.bin", "x", 1), DebugOutResult::bad_name);
    EXPECT_EQ(debug_out_write("a/b", "x.bin", "x", 1), DebugOutResult::bad_name);
    // Names are checked before anything is made, so not even the output folder exists after the
    // refusals.
    EXPECT_FALSE(std::filesystem::exists(out.dir()));
    EXPECT_FALSE(std::filesystem::exists(out.tmp / "escape.json"));
    EXPECT_FALSE(std::filesystem::exists(out.tmp / "up"));
}

TEST(DebugOut, FolderThatIsAFileFails)
{
    OutDir out;
    // Puts a regular file where the folder should go, so it cannot be created.
    ASSERT_TRUE(std::ofstream(out.dir()).good());
    std::string err;
    EXPECT_EQ(debug_out_write(nullptr, "a.json", "x", 1, &err), DebugOutResult::failed);
    EXPECT_FALSE(err.empty());
    EXPECT_STREQ(debug_out_result_text(DebugOutResult::failed), "write failed");
}

}  // namespace
