// Loading translation tables: the hex decoders, the language modes, file
// order and the rules that skip malformed elements, seen through the
// loader's summary and the inspection views.
#include <gtest/gtest.h>

#include "host/xlate/text_xlate_tables.h"
#include "xlate_fixture.h"

namespace {

TEST(XlateHex, Decoders) {
    EXPECT_EQ(hex_to_bytes("0a1B"), (std::vector<uint8_t>{0x0A, 0x1B}));
    // An odd digit costs only itself, whereas a character that is no hex digit, as in the next two
    // checks, empties the whole result.
    EXPECT_EQ(hex_to_bytes("abc"), (std::vector<uint8_t>{0xAB})); // the odd digit is dropped
    EXPECT_TRUE(hex_to_bytes("a g0").empty());
    EXPECT_TRUE(hex_to_bytes("0x12").empty());
    // Halfwords are read low byte first: 34 12 gives 0x1234 and 00 80 gives 0x8000.
    EXPECT_EQ(hex_to_halfwords("34120080"), (std::vector<uint16_t>{0x1234, 0x8000}));
    EXPECT_TRUE(hex_to_halfwords("12").empty());
    EXPECT_TRUE(hex_to_halfwords("").empty());
}

using XlateTables_ = XlateFixture;

// The two patches differ only in width. VRAM is 1024 halfwords wide, so 1000 + 24 just fits and
// 1000 + 25 runs over the edge, which is why one patch is counted. The label has only an English
// text, which the fallback check at the end of the test relies on.
const char kFullTable[] = R"(
[[entry]]
src_hex = "8341834383458347"
en = "Hello"
[[glyph_label]]
addr = 0x80100000
src_hex = "83418343"
en = "Go"
[[vram_patch]]
x = 1000
y = 0
w = 24
h = 1
src_hex = "%SRC%"
en_hex = "%SRC%"
[[vram_patch]]
x = 1000
y = 0
w = 25
h = 1
src_hex = "%SRC25%"
en_hex = "%SRC25%"
[[msg_sep]]
addr = 0x80100100
)";

std::string full_table() {
    std::string t = kFullTable;
    // Four hex digits make one 16-bit pixel, so a patch needs w * h * 4 digits: 96 for the first
    // and 100 for the second.
    const std::string src24(24 * 4, '1'), src25(25 * 4, '1');
    t.replace(t.find("%SRC%"), 5, src24);
    // find returns the first match, so this call fills src_hex and the same call again fills
    // en_hex. The lengths 5 and 7 are those of the placeholders.
    t.replace(t.find("%SRC%"), 5, src24);
    t.replace(t.find("%SRC25%"), 7, src25);
    t.replace(t.find("%SRC25%"), 7, src25);
    return t;
}

TEST_F(XlateTables_, PassiveLanguagesLoadEntriesButApplyNothing) {
    table("t.toml", full_table());
    const std::string first = init("en");
    EXPECT_NE(first.find("[xlate] loaded 1 entries + 1 glyph-labels + 1 vram-patches + 0 msg-inplace from 1 "
                         "file(s) in " +
                         (dir / "translations").string() + " (lang=en apply=on)\n"),
              std::string::npos)
        << first;
    struct Case {
        const char *lang;
        const char *apply;
    };
    // Each code differs from the one before it. Setting an equal code does not reload, and there
    // would be no summary line to look at.
    for (const Case c : {Case{"jp", "off"}, Case{"off", "off"}, Case{"", "off"}, Case{"JP", "on"}}) {
        ::testing::internal::CaptureStderr();
        text_xlate_set_language(c.lang);
        const std::string line = ::testing::internal::GetCapturedStderr();
        // Codes are compared with their case: "jp" is passive, but "JP" counts as an ordinary
        // language and applies the tables.
        const bool active = std::string(c.apply) == "on";
        EXPECT_NE(line.find(std::string("loaded 1 entries + ") + (active ? "1" : "0") + " glyph-labels + " +
                            (active ? "1" : "0") + " vram-patches"),
                  std::string::npos)
            << c.lang << ": " << line;
        EXPECT_NE(line.find(std::string("(lang=") + c.lang + " apply=" + c.apply + ")"), std::string::npos)
            << line;
    }
    // JP has no key of its own: the English text is the label's
    EXPECT_EQ(json("glyph"), "[{\"addr\":\"80100000\",\"width\":4,\"patched\":false,\"en\":\"Go\"}]");
}

TEST_F(XlateTables_, LaterFileByNameWinsAndBrokenFilesAreNotCounted) {
    // b is written before a, so its win must come from the order of the names and not from the
    // order of creation.
    table("b.toml", "[[entry]]\nsrc_hex = \"8341834383458347\"\nen = \"Second\"\n");
    table("a.toml", "[[entry]]\nsrc_hex = \"8341834383458347\"\nen = \"First\"\n");
    table("c.toml", "[[entry]\nbroken");
    table("d.TOML", "[[entry]]\nsrc_hex = \"41424344\"\nen = \"x\"\n");
    table("e.toml", "[[entry]]\nsrc_hex = \"41\xff\"\n"); // not UTF-8
    const std::string line = init("en");
    // Two files and two entries are a and b alone: d is left out for its upper-case extension, c
    // and e because they do not parse.
    EXPECT_NE(line.find("loaded 2 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 2 file(s)"),
              std::string::npos)
        << line;
    const std::string stats = json("stats");
    // The summary counts entries as they are read, but both share one source, so a single entry
    // remains in the table.
    EXPECT_NE(stats.find("\"table_entries\":1,"), std::string::npos) << stats;

    // the text that replaces the record is b's
    put(0x80100000, {0x83, 0x41, 0x83, 0x43, 0x83, 0x45, 0x83, 0x47, 0x00});
    CPUState cpu{};
    // Register 29 is the stack pointer and 4 the first argument. The translation is placed 0x900
    // bytes below the stack pointer: 0x801FFF00 - 0x900 = 0x801FF600.
    cpu.gpr[29] = 0x801FFF00;
    cpu.gpr[4] = 0x80100000;
    text_xlate_on_dispatch(&cpu, 0x80010000);
    ASSERT_EQ(cpu.gpr[4], 0x801FF600u);
    // S is 18 letters after A: 0x8260 + 18 = 0x8272. An F, 0x8265, would mean that a had won.
    EXPECT_EQ(ram(0x801FF600, 2), (std::vector<uint8_t>{0x82, 0x72})); // full-width S
}

TEST_F(XlateTables_, MalformedElementsAreSkippedOneByOne) {
    // Each element breaks at most one rule, so the counts show which rules skip. The first patch
    // ends at row 511 + 2 = 513, past the 512 rows of VRAM; the second has 2 bytes of de_hex where
    // 2 * 1 pixels need 4.
    table("t.toml", R"(
[[entry]]
src_hex = "8341834383458347"
en = "kept"
[[entry]]
src_hex = "834183438345834"
en = "odd digit dropped, kept"
[[entry]]
src_hex = "8341834383458g"
en = "not hex"
[[entry]]
src_hex = "41424344"
de = ""
en = "empty language text: not loaded"
[[entry]]
en = "no source"
[[entry]]
src_hex = "41424345"
de = 5
en = "a number is no text: English"
[[glyph_label]]
addr = 0x80100000
src_hex = "834183438345"
de = "Go"
[[glyph_label]]
addr = 0x80100010
src_hex = "834183438345"
width = 4
de = "narrower than its bytes"
[[glyph_label]]
addr = 0
src_hex = "8341"
de = "no address"
[[vram_patch]]
x = 0
y = 511
w = 1
h = 2
src_hex = "00000000"
de_hex = "00000000"
[[vram_patch]]
x = 0
y = 0
w = 2
h = 1
src_hex = "00000000"
de_hex = "0000"
[[msg_sep]]
addr = 0
)");
    const std::string line = init("de");
    // The three entries are the one without a German text, the one with the odd digit and the one
    // whose de is a number. A missing or non-text de falls back to English, while an empty one
    // drops the entry.
    EXPECT_NE(line.find("loaded 3 entries + 1 glyph-labels + 0 vram-patches + 0 msg-inplace"), std::string::npos)
        << line;
    // Without a width key the label takes the length of its source, 6 bytes. The field is called
    // "en" but holds the text of the chosen language, here the German one.
    EXPECT_EQ(json("glyph"), "[{\"addr\":\"80100000\",\"width\":6,\"patched\":false,\"en\":\"Go\"}]");
}

TEST_F(XlateTables_, EnvironmentLanguageWinsAndAnEqualCodeDoesNotReload) {
    table("t.toml", "[[entry]]\nsrc_hex = \"8341834383458347\"\nen = \"a\"\nfr = \"b\"\n");
    psxtest::set_switch("PSX_LANG", "fr");
    EXPECT_NE(init("en").find("(lang=fr apply=on)"), std::string::npos);
    ::testing::internal::CaptureStderr();
    text_xlate_set_language("de"); // PSX_LANG still says fr: no change, no reload
    text_xlate_set_language("fr");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The switch is looked up again on each language change, so removing it lets the argument
    // count without another init.
    psxtest::set_switch("PSX_LANG", nullptr);
    ::testing::internal::CaptureStderr();
    text_xlate_set_language("de");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("(lang=de apply=on)"), std::string::npos);
}

TEST_F(XlateTables_, NoFolderOrNoTablesAppliesNothing) {
    ::testing::internal::CaptureStderr();
    text_xlate_init((dir / "missing").string().c_str(), "en");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // no folder: no message
    EXPECT_NE(json("stats").find("\"apply\":false"), std::string::npos);
    // SetUp has created the folder, so this init does print its summary, with zeros. Only a
    // missing folder is silent.
    EXPECT_NE(init("en").find("loaded 0 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 0 file(s)"),
              std::string::npos);
}

} // namespace
