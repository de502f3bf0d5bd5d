#include "config/ps1_exe_parser.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

using KelvaniteV4::PS1ExeHeader;
using KelvaniteV4::PS1ExeParser;
using KelvaniteV4::PS1Executable;

namespace {

struct ExeSpec {
    uint32_t entry = 0x80010000;
    uint32_t load = 0x80010000;
    uint32_t text = 0x800;
    uint32_t bss = 0;
    uint32_t bss_size = 0;
};

void put32(std::vector<uint8_t>& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[off + i] = uint8_t(v >> (8 * i));
}

// A file with the header fields of `s` and `text` image bytes of 0x11.
std::vector<uint8_t> make_exe(const ExeSpec& s, size_t image_len = SIZE_MAX)
{
    if (image_len == SIZE_MAX)
        image_len = s.text;
    std::vector<uint8_t> b(2048 + image_len, 0x11);
    std::fill(b.begin(), b.begin() + 2048, 0);
    std::memcpy(b.data(), "PS-X EXE", 8);
    put32(b, 0x10, s.entry);
    put32(b, 0x18, s.load);
    put32(b, 0x1C, s.text);
    put32(b, 0x28, s.bss);
    put32(b, 0x2C, s.bss_size);
    return b;
}

std::string parse_error(const std::vector<uint8_t>& b)
{
    std::string err;
    auto r = PS1ExeParser::parse_buffer(b, err);
    EXPECT_FALSE(r.has_value()) << "accepted";
    return err;
}

} // namespace

TEST(Ps1ExeParser, BadHeadersTable)
{
    struct Case {
        const char* name;
        ExeSpec spec;
        std::string message;
    } cases[] = {
        {"load outside ram", {0x80010000, 0x1F000000, 0x800},
         "Invalid load address 0x1F000000. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, "
         "KSEG0 0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF"},
        {"load at 8 MiB", {0x00010000, 0x00800000, 0x800},
         "Invalid load address 0x00800000. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, "
         "KSEG0 0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF"},
        {"zero size", {0x80010000, 0x80010000, 0}, "Invalid file size: 0 bytes"},
        {"size above 8 MiB", {0x80010000, 0x80000000, 0x800004},
         "Suspicious file size: 8388612 bytes (> 8 MiB main-RAM window)"},
        {"region overflow", {0x80010000, 0x80010000, 0x7F0004},
         "Load region overflows RAM: 0x80010000-0x80800004 (beyond 0x80800000)"},
        {"entry outside ram", {0x1FC00000, 0x80010000, 0x800},
         "Invalid entry point 0x1FC00000. Must be in main RAM (KUSEG, KSEG0 or KSEG1)"},
        {"segments differ", {0xA0010000, 0x80010000, 0x800},
         "Entry point 0xA0010000 (KSEG1) and load address 0x80010000 (KSEG0) are in different "
         "segments; an image has one link segment"},
        // the code generator refuses these with the same words
        {"load not word aligned", {0x80010004, 0x80010002, 0x800},
         "Load address 0x80010002, text size 0x800 and entry point 0x80010004 must be word aligned "
         "(multiples of 4)"},
        {"size not word aligned", {0x80010000, 0x80010000, 0x7FE},
         "Load address 0x80010000, text size 0x7FE and entry point 0x80010000 must be word aligned "
         "(multiples of 4)"},
        {"entry not word aligned", {0x80010001, 0x80010000, 0x800},
         "Load address 0x80010000, text size 0x800 and entry point 0x80010001 must be word aligned "
         "(multiples of 4)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // keep the file short for the big text sizes: the header fails first
        auto b = make_exe(c.spec, 4);
        EXPECT_EQ(parse_error(b), c.message);
        PS1ExeHeader h;
        std::memcpy(h.bytes, b.data(), 2048);
        std::string err;
        EXPECT_FALSE(PS1ExeParser::validate_header(h, err));
        EXPECT_EQ(err, c.message);
    }
}

TEST(Ps1ExeParser, SizesAndMagic)
{
    ExeSpec s;
    s.text = 4;
    auto ok = make_exe(s);
    ASSERT_EQ(ok.size(), 2052u);
    std::string err;
    EXPECT_TRUE(PS1ExeParser::parse_buffer(ok, err).has_value()) << err;

    std::vector<uint8_t> small(ok.begin(), ok.end() - 1);
    EXPECT_EQ(parse_error(small), "Buffer too small: 2051 bytes (minimum 2052 bytes)");

    auto bad = ok;
    bad[7] = 'X';
    EXPECT_EQ(parse_error(bad), "Invalid magic identifier. Expected 'PS-X EXE', got 'PS-X EXX'");
    bad[2] = 0; // text stops at the first zero byte
    EXPECT_EQ(parse_error(bad), "Invalid magic identifier. Expected 'PS-X EXE', got 'PS'");

    auto longer = make_exe(s, 8);
    EXPECT_EQ(parse_error(longer),
              "File size mismatch: header specifies 2052 bytes total (2048 + 4), got 2056");
}

TEST(Ps1ExeParser, RegionEndingExactlyAtWindowEndIsAccepted)
{
    ExeSpec s{0x807F0000, 0x807F0000, 0x10000};
    std::string err;
    auto r = PS1ExeParser::parse_buffer(make_exe(s), err);
    ASSERT_TRUE(r.has_value()) << err;
    EXPECT_EQ(r->image.size(), 0x10000u);
    EXPECT_EQ(r->header.entry_pc(), 0x807F0000u);
}

TEST(Ps1ExeParser, EntryOutsideLoadedRangeIsAWarning)
{
    ExeSpec s{0x80020000, 0x80010000, 0x800};
    std::string err = "untouched";
    auto r = PS1ExeParser::parse_buffer(make_exe(s), err);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(err, "Warning: Entry point 0x80020000 is outside loaded range [0x80010000, "
                   "0x80010800). This may indicate overlay-based loading.");
    ExeSpec inside;
    err = "untouched";
    ASSERT_TRUE(PS1ExeParser::parse_buffer(make_exe(inside), err).has_value());
    EXPECT_EQ(err, "untouched");
}

TEST(Ps1ExeParser, BssRules)
{
    ExeSpec s{0x80010000, 0x80010000, 0x800};
    std::string err;
    s.bss = 0x80010800; // right after the image
    s.bss_size = 0x100;
    EXPECT_TRUE(PS1ExeParser::parse_buffer(make_exe(s), err).has_value()) << err;

    s.bss = 0x80010700; // inside, over zero bytes
    auto b = make_exe(s);
    std::fill(b.begin() + 2048 + 0x700, b.end(), 0);
    EXPECT_TRUE(PS1ExeParser::parse_buffer(b, err).has_value()) << err;
    b[2048 + 0x7FF] = 1; // one non-zero byte
    EXPECT_EQ(parse_error(b), "BSS section [0x80010700, 0x80010800) overlaps non-zero "
                              "code/data [0x80010000, 0x80010800)");

    s.bss = 0x80000000;
    EXPECT_EQ(parse_error(make_exe(s)), "BSS section [0x80000000, 0x80000100) begins before "
                                        "code [0x80010000, 0x80010800)");
    s.bss_size = 0; // no BSS: nothing to check
    EXPECT_TRUE(PS1ExeParser::parse_buffer(make_exe(s), err).has_value());
}

TEST(Ps1ExeParser, ExecutableValidateChecksImageLength)
{
    std::string err;
    auto r = PS1ExeParser::parse_buffer(make_exe(ExeSpec{}), err);
    ASSERT_TRUE(r.has_value());
    PS1Executable e = *r;
    e.image.pop_back();
    EXPECT_FALSE(e.validate(err));
    EXPECT_EQ(err, "Code data size mismatch: header specifies 2048 bytes, got 2047");
}

TEST(Ps1ExeParser, AnalysisGuardBytes)
{
    struct Case {
        uint32_t count, text, expect;
        bool marker;
    } cases[] = {
        {4096, 4100, 4096, true}, {4096, 4099, 0, true}, {6, 4100, 0, true},
        {0, 4100, 0, true},       {8, 4100, 0, false},   {4100, 8192, 0, true},
    };
    for (auto& c : cases) {
        PS1ExeHeader h;
        if (c.marker)
            std::memcpy(h.bytes + 0x7E0, "KLVNGRD1", 8);
        h.set_word(0x7E8, c.count);
        EXPECT_EQ(KelvaniteV4::decode_analysis_guard_bytes(h, c.text), c.expect)
            << c.count << " " << c.text;
    }
}

TEST(Ps1ExeParser, StaticAnalysisBound)
{
    ExeSpec s{0x80010000, 0x80010000, 0x3000};
    std::string err;
    auto base = *PS1ExeParser::parse_buffer(make_exe(s), err);
    struct Case {
        uint32_t bound;
        bool ok;
        std::string message;
        uint32_t size_after;
    } cases[] = {
        {0, false, "game.text_size must be nonzero", 0x3000},
        {0x1002, false, "game.text_size 0x1002 is not instruction-aligned", 0x3000},
        {0x7F0004, false, "game.text_size 0x7F0004 extends past PS1 RAM", 0x3000},
        {0x4000, false,
         "game.text_size 0x4000 exceeds PS-X EXE size 0x3000 and is not its canonical "
         "page-rounded reservation",
         0x3000},
        {0x3000, true, "", 0x3000},
        {0x1004, false, "truncated game.text_size 0x1004 must be 4 KiB page-aligned", 0x3000},
        {0x1000, true, "", 0x1000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bound);
        PS1Executable e = base;
        e.analysis_guard_bytes = 8;
        err.clear();
        EXPECT_EQ(KelvaniteV4::apply_static_analysis_bound(e, c.bound, err), c.ok);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(e.header.text_size(), c.size_after);
        EXPECT_EQ(e.image.size(), c.size_after);
        if (c.size_after != 0x3000) {
            EXPECT_EQ(e.analysis_guard_bytes, 0u);
        }
    }
    // a page-rounded reservation of an unaligned size is accepted unchanged
    ExeSpec odd{0x80010000, 0x80010000, 0x2804};
    auto e = *PS1ExeParser::parse_buffer(make_exe(odd), err);
    EXPECT_TRUE(KelvaniteV4::apply_static_analysis_bound(e, 0x3000, err)) << err;
    EXPECT_EQ(e.header.text_size(), 0x2804u);
    // an entry point beyond the bound is excluded
    ExeSpec far{0x80012000, 0x80010000, 0x3000};
    e = *PS1ExeParser::parse_buffer(make_exe(far), err);
    EXPECT_FALSE(KelvaniteV4::apply_static_analysis_bound(e, 0x1000, err));
    EXPECT_EQ(err, "game.text_size 0x1000 excludes entry_pc 0x80012000");
}

TEST(Ps1ExeParser, FileErrors)
{
    std::string err;
    EXPECT_FALSE(PS1ExeParser::parse_file("/nonexistent/dir/x.exe", err));
    EXPECT_EQ(err, "Failed to open file: /nonexistent/dir/x.exe");

    psxtest::TempDir dir("psx_exe");
    const std::string path = dir.str("small.exe");
    {
        std::ofstream f(path, std::ios::binary);
        f << std::string(2051, 'x');
    }
    EXPECT_FALSE(PS1ExeParser::parse_file(path, err));
    EXPECT_EQ(err, "File too small: 2051 bytes (minimum 2052 bytes)");

    // larger than any valid file: refused before it is read
    {
        std::ofstream f(path, std::ios::binary);
        f.seekp(2048 + 0x800000);
        f.put(0);
    }
    EXPECT_FALSE(PS1ExeParser::parse_file(path, err));
    EXPECT_EQ(err, "File too large: 8390657 bytes (maximum 8390656 bytes)");
}

TEST(GuestToolchain, TrivialProgramHeadersParse)
{
    struct Case {
        const char* file;
        uint32_t link;
    } cases[] = {{"trivial.exe", 0x00010000}, {"trivial_kseg0.exe", 0x80010000}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string err;
        auto exe = PS1ExeParser::parse_file(std::string(PSX_GUEST_DIR) + "/" + c.file, err);
        ASSERT_TRUE(exe.has_value()) << err;
        EXPECT_TRUE(err.empty()) << err; // entry inside the image: no warning
        EXPECT_EQ(exe->header.load_address(), c.link);
        EXPECT_EQ(exe->header.entry_pc(), c.link); // _start comes first
        EXPECT_EQ(exe->header.text_size() % 2048, 0u);
        EXPECT_EQ(exe->header.stack_base(), 0x801FFF00u);
        EXPECT_NE(exe->header.bss_size(), 0u);
        EXPECT_GE(exe->header.bss_start(), c.link);
        // first instruction of crt0: addiu sp,sp,-8
        uint32_t w0 = exe->image[0] | exe->image[1] << 8 | exe->image[2] << 16 |
                      uint32_t(exe->image[3]) << 24;
        EXPECT_EQ(w0, 0x27BDFFF8u);
    }
}
