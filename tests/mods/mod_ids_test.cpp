// Ids, versions, channels, canonical integers, safe names and digests.
#include "mods/mod_ids.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/crc32.h"
#include "mods/mod_files.h"
#include "mods/mod_lookup.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;

// Runs tables of sample inputs through the text rules that mods depend on: ids, semantic versions,
// channel names, canonical integers, archive entry names and digest text. The loops stream the
// input into the assertion message, so a failing row can be found from the log. The last test
// works on real files and checks how a read behaves at its size limit and on errors.
TEST(ModIds, ValidId)
{
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {"a", true},  {"7", true},          {"-", true},     {"_x_", true},  {"m.o.d", true}, {"a..b", true},
        {"", false},  {std::string(96, 'a'), true},          {std::string(97, 'a'), false},   {"Mod", false},
        {"a b", false}, {"a/b", false},     {"a+b", false},  {"\xc3\xa9", false},             {".a", false},
        {"a.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valid_id(c.text), c.ok) << '"' << c.text << '"';
}

TEST(ModIds, ParseSemver)
{
    const struct {
        const char* text;
        bool valid;
        int64_t major, minor, patch;
        // Null on the refused rows, which must therefore be skipped before the tag comparison. On
        // accepted rows the tag is all that follows the first hyphen, later hyphens and the build
        // part included.
        const char* tag;
    } cases[] = {
        {"1.2.3", true, 1, 2, 3, ""},
        {"0.0.0", true, 0, 0, 0, ""},
        {"01.002.3", true, 1, 2, 3, ""},
        {"9223372036854775807.0.0", true, INT64_MAX, 0, 0, ""},
        {"1.2.3-rc.1+build", true, 1, 2, 3, "rc.1+build"},
        {"1.2.3-", true, 1, 2, 3, ""},
        {"1.2.3-a-b", true, 1, 2, 3, "a-b"},
        {"9223372036854775808.0.0", false, 0, 0, 0, nullptr},
        {"1.2", false, 0, 0, 0, nullptr},
        {"1.2.3.4", false, 0, 0, 0, nullptr},
        {"1..3", false, 0, 0, 0, nullptr},
        {".1.2.3", false, 0, 0, 0, nullptr},
        {"1.2.3.", false, 0, 0, 0, nullptr},
        {"v1.2.3", false, 0, 0, 0, nullptr},
        {"1.2.3+build", false, 0, 0, 0, nullptr},
        {"1-2.3.4", false, 0, 0, 0, nullptr},
        {"1.2. 3", false, 0, 0, 0, nullptr},
        {"", false, 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        const SemanticVersion v = parse_semver(c.text);
        EXPECT_EQ(v.valid, c.valid) << c.text;
        // Keeps a null tag out of the comparison below, and a row that wrongly failed to parse
        // from reporting four more errors.
        if (!c.valid || !v.valid) continue;
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_EQ(v.prerelease, c.tag) << c.text;
    }
}

TEST(ModIds, CompareSemver)
{
    // Number parts compare as numbers, so 1.10.0 is above 1.9.0, but tags compare as text, so
    // rc.10 is below rc.9. The rows with an unparsable side expect plain text order by unsigned
    // byte, which puts \xff after a hyphen.
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"1.10.0", "1.9.0", 1},          {"2.0.0-rc.1", "2.0.0", -1},     {"2.0.0", "2.0.0-rc.1", 1},
        {"2.0.0-alpha", "2.0.0-beta", -1}, {"2.0.0-rc.10", "2.0.0-rc.9", -1}, {"1.0.0", "01.0.0", 0},
        {"1.2.3", "1.2.3-", 0},          {"1.0.0", "abc", -1},            {"abc", "1.0.0", 1},
        {"zz", "zz", 0},                 {"ab", "abc", -1},               {"-1.0.0", "\xff", -1},
        {"2.0.0", "10.0.0", -1},
    };
    for (const auto& c : cases) {
        const int got = compare_semver(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because the sign is all that a caller may rely on.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ModIds, VersionSatisfies)
{
    // The caret keeps the major number and sets a lower bound: 0.9.0 meets ^0.1.0, while 1.2.0
    // misses ^1.3.0. A lone = is no operator and a leading space is not trimmed, so both fail even
    // against the same version.
    const struct {
        const char *version, *requirement;
        bool ok;
    } cases[] = {
        {"1.0.0", "", true},           {"junk", "*", true},          {"1.4.0", ">=1.2.0", true},
        {"1.4.0", "<2.0.0", true},     {"1.4.0", "^1.2.0", true},    {"1.4.0", "^2.0.0", false},
        {"1.4.0", ">1.4.0", false},    {"1.4.0", ">=1.4.0", true},   {"1.4.0", "<=1.4.0", true},
        {"2.0.0-rc.1", ">=2.0.0", false}, {"1.2.3", "1.2.3", true},  {"1.2.3", "=1.2.3", false},
        {"1.2.3", " 1.2.3", false},    {"0.9.0", "^0.1.0", true},    {"0.0.1", "^0.1.0", false},
        {"1.x", "^1.0.0", false},      {"1.2.0", "^1.3.0", false},   {"b", "> a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(version_satisfies(c.version, c.requirement), c.ok) << c.version << " vs " << c.requirement;
}

TEST(ModIds, ChannelNames)
{
    // Starts away from stable, so the check in the loop shows that a refused name leaves the
    // output as it was.
    ModChannel ch = ModChannel::experimental;
    for (const char* bad : {"Stable", "stable ", "dev", ""}) {
        EXPECT_FALSE(mod_channel_from_name(bad, ch)) << bad;
        EXPECT_EQ(ch, ModChannel::experimental);
    }
    for (ModChannel c : {ModChannel::stable, ModChannel::experimental, ModChannel::developer}) {
        ModChannel back = ModChannel::stable;
        ASSERT_TRUE(mod_channel_from_name(mod_channel_name(c), back));
        EXPECT_EQ(back, c);
    }
    // A value outside the enum still yields a printable name.
    EXPECT_STREQ(mod_channel_name(ModChannel(7)), "stable");
}

TEST(ModIds, CanonicalInt64)
{
    // Canonical means one spelling per value, so a plus sign, leading zero, negative zero or space
    // is refused although the number would be clear. Both ends of the 64-bit range pass and one
    // past the top fails.
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", true, 0},     {"-5", true, -5},  {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN}, {"+5", false, 0}, {"05", false, 0},
        {"-0", false, 0},   {" 5", false, 0},  {"5 ", false, 0}, {"", false, 0}, {"-", false, 0},
        {"9223372036854775808", false, 0},     {"1e3", false, 0},
    };
    for (const auto& c : cases) {
        int64_t v = 42;
        EXPECT_EQ(parse_canonical_int64(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ModFiles, SafeArchiveName)
{
    // What counts is the depth reached on the way: a/../b returns to the root and passes,
    // a/../../b climbs above it and fails. A name ending in a dot part or a separator fails too.
    // 1: passes because a drive prefix needs a letter.
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"a", true},       {"a/b.bin", true},  {"a\\b", true},   {"a/../b", true},  {"a//b", true},
        {"./a", true},     {"../b", false},    {"a/..", false},  {".", false},      {"a/b/", false},
        {"a\\", false},    {"/a", false},      {"\\a", false},   {"c:", false},     {"C:x", false},
        {"", false},       {std::string(512, 'x'), true},        {std::string(513, 'x'), false},
        {"a/b/..", false}, {"a/../../b", false}, {"1:", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe_archive_name(c.name), c.ok) << '"' << c.name << '"';
}

TEST(ModFiles, DigestVectors)
{
    EXPECT_EQ(fingerprint_text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(fingerprint_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes, the padding byte and the 8-byte length exceed one 64-byte block, so the
    // padding has to spill into a second block.
    EXPECT_EQ(fingerprint_text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_compute("", 0), 0u);
    EXPECT_TRUE(lower_sha256_text(fingerprint_text("x")));
    EXPECT_FALSE(lower_sha256_text(std::string(63, 'a')));
    EXPECT_FALSE(lower_sha256_text(std::string(64, 'A')));
}

TEST(ModFiles, ReadFileLimitAndErrors)
{
    psxtest::TempDir t("mod-files");
    // The unnamed stream dies at the end of the statement, which closes the file before it is read
    // below.
    std::ofstream(t / "empty", std::ios::binary);
    std::ofstream(t / "abc", std::ios::binary) << "abc";
    // sparse files: the size limit is decided from the length
    std::ofstream(t / "limit", std::ios::binary);
    std::filesystem::resize_file(t / "limit", kModReadFileLimit);
    std::ofstream(t / "over", std::ios::binary);
    std::filesystem::resize_file(t / "over", kModReadFileLimit + 1);

    // Starts non-empty, so reading the empty file has to clear old content.
    std::vector<uint8_t> bytes{1};
    std::string error;
    EXPECT_TRUE(read_file(t / "empty", bytes, &error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(read_file(t / "abc", bytes, &error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(read_file(t / "limit", bytes, &error));
    EXPECT_EQ(bytes.size(), kModReadFileLimit);
    bytes = {};
    EXPECT_FALSE(read_file(t / "over", bytes, &error));
    EXPECT_EQ(error, "archive is too large");
    EXPECT_FALSE(read_file(t / "missing", bytes, &error));
    EXPECT_EQ(error, "cannot open " + (t / "missing").string());
    EXPECT_FALSE(read_file(t / "missing", bytes, nullptr));
}
