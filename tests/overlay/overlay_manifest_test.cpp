// Cache names and manifests: module file names, segment folders, companion
// files, path tests, the sanitised game identifier and every acceptance rule
// of the ".ranges" reader.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/overlay_cache_paths.h"
#include "overlay_codegen_key.h"
#include "overlay/overlay_manifest.h"
#include "overlay_support.h"
#include "support/temp_dir.h"

#include <fstream>

namespace {

// A name is accepted only as eight hex digits, an underscore, eight more, an optional third group
// of the same form, then a lower-case ".so". Digits may be in either case, and
// "0001A000_9F3C11E2_00000001.so" gives the same two values as the shorter name, since the third
// group is checked but not returned.
TEST(OverlayCacheNames, ModuleFileNames)
{
    struct Case {
        const char* name;
        int ok;
        uint32_t base, identity;
    } cases[] = {
        {"0001a000_9f3c11e2.so", 1, 0x0001A000u, 0x9F3C11E2u},
        {"0001A000_9F3C11E2_00000001.so", 1, 0x0001A000u, 0x9F3C11E2u},
        {"0001a000-9f3c11e2.so", 0, 0, 0},
        {"1a000_9f3c11e2.so", 0, 0, 0},
        {"0001a000_9f3c11e2.SO", 0, 0, 0},
        {"0001a000_9f3c11e2.dll", 0, 0, 0},
        {"0001a000_9f3c11e2_0000000g.so", 0, 0, 0},
        {"0001a000_9f3c11e2-00000001.so", 0, 0, 0},
        {"0001a000_9f3c11e2.so.ranges", 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t base = 0, identity = 0;
        EXPECT_EQ(psx_overlay_cache_name_parse(c.name, &base, &identity), c.ok) << c.name;
        // The outputs are compared for accepted names only, so the test promises nothing about
        // their content after a refusal.
        if (c.ok) {
            EXPECT_EQ(base, c.base) << c.name;
            EXPECT_EQ(identity, c.identity) << c.name;
        }
    }
    EXPECT_EQ(psx_overlay_cache_name_parse(nullptr, nullptr, nullptr), 0);
}

// The segment comes from the folder that directly holds the module, whatever its letter case and
// whichever slash is used. A "seg-kuseg" one level higher does not count, and an unknown or absent
// segment folder falls back to 0x80000000, so "seg-kseg2" is read as KSEG0.
TEST(OverlayCacheNames, SegmentOfTheHoldingFolder)
{
    struct Case {
        const char* path;
        uint32_t segment;
    } cases[] = {
        {"/c/g/gcc/linux-x64/cg18/seg-KSEG1/0001a000_9f3c11e2.so", 0xA0000000u},
        {"/c/g/gcc/linux-x64/cg18/seg-kuseg/0001a000_9f3c11e2.so", 0x00000000u},
        {"c\\cg18\\Seg-Kuseg\\0001a000_9f3c11e2.so", 0x00000000u},
        {"/c/g/gcc/linux-x64/cg18/seg-kseg2/0001a000_9f3c11e2.so", 0x80000000u},
        {"/c/seg-kuseg/sub/0001a000_9f3c11e2.so", 0x80000000u},
        {"/c/g/gcc/linux-x64/cg18/0001a000_9f3c11e2.so", 0x80000000u},
        {"0001a000_9f3c11e2.so", 0x80000000u},
    };
    for (const Case& c : cases) EXPECT_EQ(cache_seg_from_path(c.path), c.segment) << c.path;
}

TEST(OverlayCacheNames, PathTestsAndTiers)
{
    // Letter case and the two kinds of slash make no difference here, but a trailing slash does:
    // "/a/b" and "/a/b/" are different paths.
    EXPECT_EQ(cache_path_equal("/a/B\\c.so", "/A\\b/C.SO"), 1);
    EXPECT_EQ(cache_path_equal("/a/b", "/a/b/"), 0);
    EXPECT_EQ(cache_path_equal("/a/b", "/a/c"), 0);
    // A component has to match as a whole, so "gccx" is not "gcc". A path made of one component,
    // without any slash, can still match.
    EXPECT_EQ(path_component_eq("/cache/G/GCC/linux-x64", "gcc"), 1);
    EXPECT_EQ(path_component_eq("/cache/G/gccx/linux-x64", "gcc"), 0);
    EXPECT_EQ(path_component_eq("gcc", "gcc"), 1);
    // A higher number is the preferred compiler: 2 for a gcc folder, 1 for tcc, 0 when neither is
    // in the path. The lazy loader's choice between tiers follows the same order.
    EXPECT_EQ(cache_tier_from_path("/cache/G/gcc/linux-x64/m.so"), 2);
    EXPECT_EQ(cache_tier_from_path("\\cache\\G\\TCC\\m.so"), 1);
    EXPECT_EQ(cache_tier_from_path("/elsewhere/m.so"), 0);

    char out[64];
    EXPECT_EQ(cache_companion_path("/c/0001a000_9f3c11e2.so", ".ranges", out, sizeof out), 1);
    EXPECT_STREQ(out, "/c/0001a000_9f3c11e2.ranges");
    EXPECT_EQ(cache_companion_path("/c/0001a000_9f3c11e2.dll", ".ranges", out, sizeof out), 0);
    // The result has 27 characters and needs 28 bytes with its terminator. A buffer of 20 is
    // refused instead of receiving a shortened path, which would name a different file.
    EXPECT_EQ(cache_companion_path("/c/0001a000_9f3c11e2.so", ".ranges", out, 20), 0);
}

// Each byte other than a letter, digit or hyphen becomes an underscore, so the identifier cannot
// add folder levels to a cache path. The work is done by byte: the two UTF-8 bytes of the accented
// letter and the space after it give the three underscores in "Caf___x".
TEST(OverlayCacheNames, GameIdentifierIsSanitised)
{
    char id[OVERLAY_GAME_ID_MAX + 1];
    overlay_cache_game_id("SLUS-012.34", id);
    EXPECT_STREQ(id, "SLUS-012_34");
    overlay_cache_game_id("../../etc", id);
    EXPECT_STREQ(id, "______etc");
    overlay_cache_game_id("Caf\xC3\xA9 x", id);
    EXPECT_STREQ(id, "Caf___x");
    overlay_cache_game_id("", id);
    EXPECT_STREQ(id, "UNKNOWN");
    overlay_cache_game_id(nullptr, id);
    EXPECT_STREQ(id, "UNKNOWN");
    const std::string long_id(80, 'a');
    overlay_cache_game_id(long_id.c_str(), id);
    // Eighty characters are cut to 63. The cut is silent, so two long identifiers with the same
    // first 63 characters share a cache folder.
    EXPECT_EQ(strlen(id), 63u);

    char dir[256];
    // The raw identifier goes in and the sanitised one comes out, so callers need not clean it
    // first. The space, the slash and both dots of "SLUS 1/.." become underscores.
    ASSERT_EQ(overlay_cache_tier_dir("/cache", "SLUS 1/..", "gcc", dir, sizeof dir), 1);
    EXPECT_STREQ(dir, "/cache/SLUS_1___/gcc/linux-x64");
    // "/cache/G/gcc/linux-x64" has 22 characters, so ten bytes cannot hold it and the call fails
    // as a whole.
    EXPECT_EQ(overlay_cache_tier_dir("/cache", "G", "gcc", dir, 10), 0);
    char build[40];
    overlay_cache_build_name(0x0badf00du, build);
    char want[40];
    // The generator hash and the number passed in are both part of the name, padded to eight
    // digits. A change in either leads to another build folder, so modules built with different
    // keys stay apart.
    snprintf(want, sizeof want, "cg18_%08x_gc0badf00d_f0", OVERLAY_CODEGEN_HASH);
    EXPECT_STREQ(build, want);
    // the key this build took over the generator and its headers, not the
    // number an older generator was keyed with
    EXPECT_EQ(overlay_loader_codegen_hash(), OVERLAY_CODEGEN_HASH);
    EXPECT_NE(overlay_loader_codegen_hash(), 0x1BF58ED4u);
    EXPECT_STREQ(overlay_loader_arch_abi(), "linux-x64");
}

TEST(OverlayCacheNames, BiosResidentMarker)
{
    psxtest::TempDir tmp("ovlres");
    const std::string module = tmp.str("0001a000_9f3c11e2.so");
    EXPECT_EQ(cache_path_is_bios_resident(module.c_str()), 0); // no marker
    // The file is truncated on each call, so no text from an earlier case remains. The stream is a
    // temporary that closes at the end of the statement, which puts the text on disk before the
    // next check reads it.
    auto marker = [&](const std::string& text) {
        std::ofstream(tmp.str("0001a000_9f3c11e2.resident"), std::ios::binary | std::ios::trunc) << text;
    };
    marker("header\nkelvanite bios resident shard v1\n");
    EXPECT_EQ(cache_path_is_bios_resident(module.c_str()), 1);
    // 230 spaces and the 32 characters of the marker make 262 bytes, so the marker is cut by the
    // limit on how much is read.
    marker(std::string(230, ' ') + "kelvanite bios resident shard v1"); // ends past byte 255
    EXPECT_EQ(cache_path_is_bios_resident(module.c_str()), 0);
    marker("kelvanite bios resident shard v2");
    EXPECT_EQ(cache_path_is_bios_resident(module.c_str()), 0);
    EXPECT_EQ(cache_path_is_bios_resident(tmp.str("x.dll").c_str()), 0);
    EXPECT_EQ(cache_path_is_bios_resident(nullptr), 0);
}

// The text is a std::string because one case holds a NUL byte, which would end a plain C string
// early.
struct ManifestCase {
    const char* what;
    std::string text;
    int usable;
};

// The smallest text the reader accepts. Lengths are hexadecimal: 10 means sixteen bytes, while ten
// bytes would fail the word alignment that ranges must have.
const std::string kOne = "F 80100000 12345678\nR 80100000 10\n";

TEST(OverlayManifest, AcceptanceRules)
{
    // 128 characters is the longest line accepted, comments included. One more "#" makes 129 and
    // refuses the whole text, even though the carriage return itself is not part of the count.
    const std::string long_comment(128, '#');
    // Unknown lines are skipped, but a malformed F, R, S or P line refuses the whole text. Without
    // an S line the segment is KSEG0; an S line has to come before the first F and may appear
    // once. Ranges are written in KSEG0 form even under a KUSEG base. The 8 MiB case ends at
    // 0x807FFFFC + 8 = 0x80800004, four bytes beyond the limit of 0x80800000.
    const ManifestCase cases[] = {
        {"one record", kOne, 1},
        {"CRLF lines and blanks after values", "F 80100000 12345678 \t\r\nR\t80100000 10\r\n", 1},
        {"no final newline", "F 80100000 12345678\nR 80100000 10", 1},
        {"lower-case digits", "F 8010000a 1234abcd\nR 80100000 10\n", 0}, // entry not word-aligned
        {"comments and empty lines", "# hello\n\n  \n" + kOne + "anything else\n", 1},
        {"provenance and comments only", "# kelvanite overlay provenance hosted-v1\n# x\n", 0},
        {"empty text", "", 0},
        {"R before any F is ignored", "R 00000000 00000000\n" + kOne, 1},
        {"R of length 0", "F 80100000 12345678\nR 80100000 0\n", 0},
        {"F with a third word", "F 80100000 12345678 1\nR 80100000 10\n", 0},
        {"value with 0x prefix", "F 0x80100000 12345678\nR 80100000 10\n", 0},
        {"nine digits", "F 080100000 12345678\nR 80100000 10\n", 0},
        {"F without its hash", "F 80100000\nR 80100000 10\n", 0},
        {"record letter alone", "S\n" + kOne, 0},
        {"word after the letter", "Fx 80100000 1\n" + kOne, 1},
        {"same physical entry twice", kOne + "F 00100000 1\nR 80100000 10\n", 0},
        {"same entry, same segment", kOne + kOne, 0},
        {"range past the 8 MiB space", "F 807FFFFC 1\nR 807FFFFC 8\n", 0},
        {"entry outside its ranges", "F 80100010 1\nR 80100020 10\n", 0},
        {"record without ranges", "F 80100040 1\n" + kOne, 0},
        {"line of 160 characters", kOne + "#" + std::string(159, 'x') + "\n", 0},
        {"129 characters before CR", kOne + long_comment + "#\r\n", 0},
        {"128 characters", kOne + long_comment + "\n", 1},
        {"NUL byte", kOne + std::string("#a\0b\n", 5), 0},
        {"byte 0x80", kOne + "# caf\xC3\xA9\n", 0},
        {"S after F", kOne + "S 80000000\n", 0},
        {"S twice", "S 80000000\nS 80000000\n" + kOne, 0},
        {"S outside the bases", "S 40000000\nF 40100000 1\nR 80100000 10\n", 0},
        {"KUSEG base", "S 00000000\nF 00100000 1\nR 80100000 10\n", 1},
        {"F in another segment", "F A0100000 1\nR 80100000 10\n", 0},
        {"P twice", "P 1\nP 1\n" + kOne, 0},
        {"P of 17 digits", "P 11223344556677889\n" + kOne, 0},
        {"overlapping ranges in the last record", "F 80100000 1\nR 80100000 10\nR 80100008 10\n", 0},
        {"range in KUSEG form", "F 80100000 1\nR 00100000 10\n", 0},
        {"unaligned range length", "F 80100000 1\nR 80100000 0E\n", 0},
    };
    for (const ManifestCase& c : cases) {
        overlay_manifest m;
        EXPECT_EQ(overlay_manifest_parse(c.text.data(), c.text.size(), &m), c.usable) << c.what;
        // A refusal leaves no partial result. In the duplicate cases the first record was already
        // complete when the error came, yet the list has to be empty.
        if (!c.usable) EXPECT_TRUE(m.records.empty()) << c.what;
    }
}

TEST(OverlayManifest, RecordsAndHeaderValues)
{
    const std::string text = "# kelvanite overlay provenance orphan-v1\n"
                             "P 00112233445566778\n"; // 17 digits: refused below
    overlay_manifest m;
    EXPECT_EQ(overlay_manifest_parse(text.data(), text.size(), &m), 0);

    // Entries carry the segment named by S while ranges keep their KSEG0 form. Each R line belongs
    // to the F line before it, so the first record gets two ranges, and the provenance comment
    // between the records does not disturb that.
    const std::string good = "S 00000000\n"
                             "P 1122334455667788\n"
                             "F 00100000 DEADBEEF\n"
                             "R 80100000 10\n"
                             "R 80100040 8\n"
                             "# kelvanite overlay provenance hosted-v1\n"
                             "F 00100020 0000cafe\n"
                             "R 80100020 10\n";
    // The same object was just used for a refused text, so a successful read has to set each value
    // checked below by itself.
    ASSERT_EQ(overlay_manifest_parse(good.data(), good.size(), &m), 1);
    EXPECT_EQ(m.segment, 0u);
    EXPECT_EQ(m.has_pair_id, 1);
    EXPECT_EQ(m.pair_id, 0x1122334455667788ull);
    EXPECT_EQ(m.provenance, 1);
    ASSERT_EQ(m.records.size(), 2u);
    const overlay_manifest_entry& e = m.records[0];
    EXPECT_EQ(e.address, 0x00100000u);
    EXPECT_EQ(e.crc, 0xDEADBEEFu);
    EXPECT_EQ(e.valid, 1u);
    ASSERT_EQ(e.count, 2u);
    EXPECT_EQ(e.start[1], 0x80100040u);
    EXPECT_EQ(e.length[1], 8u);
    EXPECT_EQ(m.records[1].crc, 0xCAFEu);
}

// 0 means no provenance line, 1 hosted, 2 orphan, and -1 a malformed or repeated one. A bad line
// spoils only this value: the manifest remains usable and its records are kept.
TEST(OverlayManifest, ProvenanceLines)
{
    struct Case {
        const char* lines;
        int provenance;
    } cases[] = {
        {"", 0},
        {"# kelvanite overlay provenance hosted-v1\n", 1},
        {"# kelvanite overlay provenance orphan-v1\r\n", 2},
        {"# kelvanite overlay provenance hosted-v2\n", -1},
        {"# kelvanite overlay provenance \n", -1},
        {"# kelvanite overlay provenance hosted-v1x\n", -1},
        {"# kelvanite overlay provenance hosted-v1\n# kelvanite overlay provenance hosted-v1\n", -1},
        {"# kelvanite overlay provenance\n", 0}, // 30 characters: a comment
    };
    for (const Case& c : cases) {
        const std::string text = kOne + c.lines;
        overlay_manifest m;
        ASSERT_EQ(overlay_manifest_parse(text.data(), text.size(), &m), 1) << c.lines;
        EXPECT_EQ(m.provenance, c.provenance) << c.lines;
    }
}

TEST(OverlayManifest, RangeCountPerFunction)
{
    auto with_ranges = [](int n) {
        std::string t = "F 80100000 1\n";
        char line[32];
        for (int i = 0; i < n; ++i) {
            // The starts are 16 bytes apart and each range has 4 bytes, so ranges neither touch
            // nor overlap. The count is then the only thing that can refuse the text.
            snprintf(line, sizeof line, "R %08X 4\n", 0x80100000u + (uint32_t)i * 0x10u);
            t += line;
        }
        return t;
    };
    overlay_manifest m;
    const std::string sixteen = with_ranges(16), seventeen = with_ranges(17);
    ASSERT_EQ(overlay_manifest_parse(sixteen.data(), sixteen.size(), &m), 1);
    EXPECT_EQ(m.records[0].count, 16u);
    // The seventeenth range refuses the manifest; it is not dropped, as that would leave part of
    // the function's code unchecked.
    EXPECT_EQ(overlay_manifest_parse(seventeen.data(), seventeen.size(), &m), 0);
}

TEST(OverlayManifest, StructuralTestOfOneRecord)
{
    const auto entry = [](uint32_t address, std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
        return overlay_record(address, ranges);
    };
    // Ranges are half-open. Sixteen bytes from 0x80100000 end at 0x80100010, so 0x8010000C is the
    // last entry inside, a range starting at 0x80100010 only touches, and one starting at
    // 0x8010000C overlaps. Entries may be in KUSEG, KSEG0 or KSEG1 form and are matched to the
    // ranges by physical address.
    struct Case {
        const char* what;
        overlay_manifest_entry e;
        int ok;
    } cases[] = {
        {"plain", entry(0x80100000u, {{0x80100000u, 16}}), 1},
        {"KSEG1 entry", entry(0xA0100000u, {{0x80100000u, 16}}), 1},
        {"KUSEG entry", entry(0x00100000u, {{0x80100000u, 16}}), 1},
        {"KSEG2 entry", entry(0xC0100000u, {{0x80100000u, 16}}), 0},
        {"no ranges", entry(0x80100000u, {}), 0},
        {"entry on the last word", entry(0x8010000Cu, {{0x80100000u, 16}}), 1},
        {"entry past the last word", entry(0x80100010u, {{0x80100000u, 16}}), 0},
        {"unaligned entry", entry(0x80100002u, {{0x80100000u, 16}}), 0},
        {"range length 0", entry(0x80100000u, {{0x80100000u, 0}}), 0},
        {"unaligned start", entry(0x80100000u, {{0x800FFFFEu, 16}}), 0},
        {"start in KSEG1 form", entry(0x80100000u, {{0xA0100000u, 16}}), 0},
        {"touching ranges", entry(0x80100000u, {{0x80100000u, 16}, {0x80100010u, 16}}), 1},
        {"overlapping ranges", entry(0x80100000u, {{0x80100000u, 16}, {0x8010000Cu, 16}}), 0},
        {"end at 8 MiB", entry(0x807FFFF0u, {{0x807FFFF0u, 16}}), 1},
        {"end past 8 MiB", entry(0x807FFFF0u, {{0x807FFFF0u, 20}}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(man_structurally_valid(&c.e), c.ok) << c.what;
    EXPECT_EQ(man_structurally_valid(nullptr), 0);

    // only the last record is tested while reading; earlier ones are
    // skipped at registration
    const std::string text = "F 80100000 1\nR 80100000 10\nR 80100008 10\n" + std::string("F 80100040 1\nR 80100040 10\n");
    overlay_manifest m;
    ASSERT_EQ(overlay_manifest_parse(text.data(), text.size(), &m), 1);
    // The first record's ranges run to 0x80100010 and from 0x80100008, an overlap of eight bytes.
    // A usable manifest can therefore hold bad records, and users of the list must test each one.
    EXPECT_EQ(man_structurally_valid(&m.records[0]), 0);
    EXPECT_EQ(man_structurally_valid(&m.records[1]), 1);
}

TEST(OverlayManifest, ReadsFiles)
{
    psxtest::TempDir tmp("ovlman");
    overlay_manifest m;
    EXPECT_EQ(overlay_manifest_read(tmp.str("missing.ranges").c_str(), &m), 0);
    std::ofstream(tmp.str("a.ranges"), std::ios::binary) << kOne;
    EXPECT_EQ(overlay_manifest_read(tmp.str("a.ranges").c_str(), &m), 1);
    EXPECT_EQ(m.records.size(), 1u);
    // On Linux a folder can be opened for reading and fails only when read, so a successful open
    // does not yet mean there is a manifest.
    EXPECT_EQ(overlay_manifest_read(tmp.str().c_str(), &m), 0); // a folder
}

} // namespace
