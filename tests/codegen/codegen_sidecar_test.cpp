// The setup files and module pins read back as the host reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "codegen/bios_module_pin.h"
#include "codegen/codegen_sidecar.h"
#include "support/temp_dir.h"

namespace {

// Feeds setup-file texts and module pins to their readers, mostly as in-memory text with an
// explicit length, and compares what comes back. The readers report failure through their return
// value, so an output is compared only where the read should succeed. The last test goes through
// the disk instead: it writes a line file, reads it back, then writes it again with an empty
// value.
TEST(CodegenSidecar, FirstLineLinesAndStamp)
{
    std::string line;
    const std::string bios = "/x/SCPH1001.BIN \t\r\nsecond\n";
    EXPECT_TRUE(codegen_sidecar_first_line(bios.data(), bios.size(), &line));
    EXPECT_EQ(line, "/x/SCPH1001.BIN");
    EXPECT_FALSE(codegen_sidecar_first_line(" \r\nx\n", 5, &line)); // an empty first line counts as absent

    // The blank middle line stays as an empty entry, so /d3.cue keeps its place as third; dropping
    // it would move later discs up. The last line needs no LF.
    const std::string discs = "/d1.cue\n\n/d3.cue";
    const auto lines = codegen_sidecar_lines(discs.data(), discs.size(), 8);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "/d3.cue");

    struct Case {
        const char* text;
        bool ok;
        long long seconds;
    };
    // A stamp must be a positive whole number: zero, a minus sign, trailing letters and empty text
    // are refused, and so is the twenty-digit value, which is beyond the range of long long.
    const Case stamps[] = {{"1798000000\n", true, 1798000000}, {"0\n", false, 0}, {"-5\n", false, 0},
                           {"12a\n", false, 0}, {"99999999999999999999\n", false, 0}, {"", false, 0}};
    for (const Case& c : stamps) {
        long long s = 0;
        EXPECT_EQ(codegen_sidecar_stamp(c.text, std::strlen(c.text), &s), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(s, c.seconds);
    }
}

TEST(CodegenSidecar, PinsParseOnlyWhole)
{
    const std::string digest(64, 'a');
    // The text comes from the writer, so the round trip holds writer and parser to one format. 64
    // is the number of hex digits in a SHA-256.
    const std::string good = bios_module_pin_text(digest);
    std::string out;
    ASSERT_EQ(bios_module_pin_parse(good.data(), good.size(), &out), 1);
    EXPECT_EQ(out, digest);
    const char* bad[] = {
        "kelvanite-bios-module 1\nsha256 abc\n",                                                  // short
        "kelvanite-bios-module 2\nsha256 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", // other header
        "kelvanite-bios-module 1\nsha256 gaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", // not hex
        "kelvanite-bios-module 1\nsha256 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",   // no LF
        "kelvanite-bios-module 1\nsha256 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nx\n", // more after
    };
    for (const char* t : bad)
        EXPECT_EQ(bios_module_pin_parse(t, std::strlen(t), &out), 0) << t;
}

TEST(CodegenSidecar, FilesWrittenWholeAndDeletedWhenEmpty)
{
    psxtest::TempDir dir("codegen_sidecar");
    const std::string p = (dir.path() / "bios.cfg").string();
    ASSERT_TRUE(codegen_write_line_file(p, "/b/SCPH1001.BIN"));
    std::string line;
    EXPECT_TRUE(codegen_read_line_file(p, &line));
    EXPECT_EQ(line, "/b/SCPH1001.BIN");
    // An empty value is stored as no file at all, so "not set" has a single form on disk.
    ASSERT_TRUE(codegen_write_line_file(p, ""));
    EXPECT_FALSE(std::filesystem::exists(p));
    EXPECT_FALSE(codegen_read_line_file(p, &line));
}

} // namespace
