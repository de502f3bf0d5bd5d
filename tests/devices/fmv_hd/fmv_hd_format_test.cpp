// The HD movie pack's files as outside input: every rule of "index.bin"
// refuses what breaks it and only that, and "liste.txt" yields only names
// that stay inside the pack root.
#include "fmv_hd_test_support.h"

namespace {

using namespace fmv_test;

// Feeds hand-made bytes to the two pack parsers, fmv_hd_parse_index and fmv_hd_list_next. The
// index tests build a valid file and overwrite one little-endian field at its byte offset, so a
// refusal can be traced to one rule. The layout behind those offsets is a 64-byte header, the
// signatures of all frames, then a table with one 32-bit LBA per frame; a legacy file has a
// 56-byte header and no table.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

int parses(const std::vector<uint8_t>& b, int legacy_ok = 0)
{
    FmvHdIndexView v;
    return fmv_hd_parse_index(b.data(), b.size(), legacy_ok, &v);
}

TEST(FmvHdIndex, ValidIndexPointsIntoTheBytes)
{
    Index ix;
    ix.frames = 3;
    // Three frames of 4 x 2 cells take 24 bytes, which puts the LBA table at 64 + 24 = 88.
    ix.signatures = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    ix.lba = {100, 107, 115};
    ix.lba_first = 100;
    ix.lba_last = 130;
    ix.crop_x = -1;
    std::vector<uint8_t> b = ix.bytes();
    b.push_back(0xEE); // trailing bytes are ignored
    FmvHdIndexView v;
    ASSERT_EQ(fmv_hd_parse_index(b.data(), b.size(), 0, &v), 1);
    EXPECT_EQ(v.version3, 1);
    EXPECT_EQ(v.header[FMVHD_FRAME_COUNT], 3u);
    // Header fields are kept unsigned, so the -1 that asks for centring has to be cast back.
    EXPECT_EQ((int32_t)v.header[FMVHD_CROP_X], -1);
    EXPECT_EQ(v.header[FMVHD_LBA_LAST], 130u);
    EXPECT_EQ(v.signatures, b.data() + 64);
    EXPECT_EQ(v.signature_bytes, 24u);
    EXPECT_EQ(v.lba_table, b.data() + 88);

    Index legacy;
    legacy.legacy = true;
    const std::vector<uint8_t> lb = legacy.bytes();
    EXPECT_EQ(parses(lb), 0) << "legacy only when asked for";
    ASSERT_EQ(fmv_hd_parse_index(lb.data(), lb.size(), 1, &v), 1);
    EXPECT_EQ(v.version3, 0);
    // The view still held the version-3 results, so the null table and the zero first LBA below
    // show that a legacy parse overwrites them.
    EXPECT_EQ(v.lba_table, nullptr);
    EXPECT_EQ(v.signatures, lb.data() + 56);
    EXPECT_EQ(v.header[FMVHD_LBA_FIRST], 0u);
}

TEST(FmvHdIndex, EachRuleRefusesWhatBreaksIt)
{
    const std::vector<uint8_t> good = [] {
        Index ix;
        // Two frames give 16 signature bytes, so the LBA entries lie at 64 + 16 and four bytes
        // further on.
        ix.frames = 2;
        ix.lba_last = 50;
        return ix.bytes();
    }();
    ASSERT_EQ(parses(good), 1);
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"other magic", 7, 0x34},
        {"no frames", 8, 0},
        {"no signature columns", 12, 0},
        {"65 signature columns", 12, 65},
        {"65 signature rows", 16, 65},
        {"no HD frames per source frame", 20, 0},
        {"HD frames per source frame at 0x40000000", 20, 0x40000000},
        {"crop width above 8192", 32, 8193},
        {"crop height above 8192", 36, 8193},
        {"reference width above 8192", 40, 8193},
        {"reference height above 8192", 44, 8193},
        {"crop x below -1", 48, (uint32_t)-2},
        {"crop y above 8192", 52, 8193},
        {"first LBA negative", 56, (uint32_t)-1},
        {"last LBA before the first", 60, (uint32_t)-1},
        {"two equal LBA neighbours", 64 + 16 + 4, 0},
        {"falling LBA table", 64 + 16, 20},
        {"LBA above 0x40000000", 64 + 16 + 4, 0x40000001},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        // Offset 7 is the last character of the magic. It is set as one byte, since put32 there
        // would also overwrite the first three bytes of the frame count.
        if (c.at == 7) b[7] = (uint8_t)c.value;
        else put32(b, c.at, c.value);
        EXPECT_EQ(parses(b), 0) << c.name;
    }
    // sizes
    EXPECT_EQ(parses(std::vector<uint8_t>(good.begin(), good.end() - 1)), 0) << "LBA table cut short";
    std::vector<uint8_t> big = good;
    put32(big, 8, 0x20000000);
    put32(big, 20, 3);
    EXPECT_EQ(parses(big), 0) << "frame count times HD frames per frame above 0x7FFFFFDF";
    put32(big, 20, 1);
    EXPECT_EQ(parses(big), 0) << "signatures beyond 64 MiB";
    // a version-3 file under 64 bytes is refused even when 56 of them would
    // pass as a legacy header
    Index legacy;
    legacy.legacy = true;
    std::vector<uint8_t> cut = legacy.bytes();
    memcpy(cut.data(), "FMVHD003", 8);
    // 60 bytes lies between the two header sizes, and legacy files are allowed in the call, so the
    // version-3 magic must rule out the shorter header.
    cut.resize(60);
    EXPECT_EQ(parses(cut, 1), 0);
    EXPECT_EQ(parses({}), 0);
    FmvHdIndexView v;
    EXPECT_EQ(fmv_hd_parse_index(nullptr, 100, 1, &v), 0);
}

std::vector<std::string> names(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    const char* name;
    // `pos` carries the iteration from call to call and must start at 0. A name is given by
    // pointer and length, so it is copied with its length and not read up to a NUL.
    size_t len;
    while (fmv_hd_list_next(text.data(), text.size(), &pos, &name, &len)) out.emplace_back(name, len);
    return out;
}

TEST(FmvHdList, NamesStayInsideThePackRoot)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expect;
    };
    // A line that breaks a rule is dropped whole, not trimmed to a usable part: "a/b" does not
    // yield "b". Only "." and ".." are refused among dotted names. The string with the NUL needs
    // its length of 12 spelled out, as the constructor would otherwise stop after "evil".
    const Case cases[] = {
        {"CR, LF and runs of both", "intro\r\n\r\nending\rcredits\n", {"intro", "ending", "credits"}},
        {"verbatim, spaces kept", " intro \n", {" intro "}},
        {"comments", "# a comment\nintro\n#x", {"intro"}},
        {"separators and drives", "a/b\nc\\d\nC:intro\n../up\nok", {"ok"}},
        {"dots", ".\n..\n...\n.hidden", {"...", ".hidden"}},
        {"an embedded NUL would cut the path", std::string("evil\0name\nok", 12), {"ok"}},
        {"no final line break", "last", {"last"}},
        {"nothing usable", "#only\n/abs\n\r\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.text), c.expect) << c.name;
}

} // namespace
