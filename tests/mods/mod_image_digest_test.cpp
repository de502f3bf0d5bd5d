// Digests mod plans are bound to: the image fingerprint of a cue sheet's
// data file, stock ranges of a raw image read where each sector's mode puts
// its user data, and the file a cue sheet names first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/psx_sha256.h"
#include "mods/mod_image_digest.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

// Checks the digests by computing them twice: once through the functions under test, which read
// image files, and once here over the same bytes in memory. A small synthetic raw image mixes
// sector modes, and a simple byte-by-byte extractor serves as the reference for user data. The cue
// sheet tests then cover which file a sheet resolves to and that the fingerprint is taken from
// that file.
void write(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Hashes the whole vector and turns the 32 digest bytes into hex, so that it compares directly
// with the text digests under test.
std::string sha(const std::vector<uint8_t>& bytes)
{
    uint8_t d[32];
    psx_sha256_compute(bytes.data(), bytes.size(), d);
    return mod_hex_digest(d);
}

// Four raw sectors: 0 and 1 Mode 2, 2 Mode 1, 3 Mode 2; every byte is
// (lba * 37 + offset) & 0xFF, the mode byte aside.
std::vector<uint8_t> raw_image()
{
    std::vector<uint8_t> b(4 * 2352);
    for (uint32_t lba = 0; lba < 4; ++lba) {
        uint8_t* s = b.data() + lba * 2352;
        for (uint32_t i = 0; i < 2352; ++i)
            s[i] = uint8_t(lba * 37 + i);
        // The first 12 bytes become the CD sync pattern, 00, ten times FF, 00, replacing the
        // counting pattern there.
        s[0] = 0;
        std::memset(s + 1, 0xFF, 10);
        s[11] = 0;
        s[15] = lba == 2 ? 1 : 2;
    }
    return b;
}

// Maps each logical byte to its raw place, with 2048 user bytes per sector starting at 24 in Mode
// 2 and at 16 in Mode 1. Position 2047 is sector 0, raw byte 24 + 2047 = 2071. The range must lie
// inside the image, since nothing is clamped.
std::vector<uint8_t> user_bytes(const std::vector<uint8_t>& raw, uint64_t position, uint64_t length)
{
    std::vector<uint8_t> out;
    for (uint64_t p = position; p < position + length; ++p) {
        const uint64_t lba = p / 2048;
        const uint8_t* s = raw.data() + lba * 2352;
        out.push_back(s[(s[15] == 2 ? 24 : 16) + p % 2048]);
    }
    return out;
}

TEST(ModImageDigest, UserRangesOfARawImageFollowEachSectorsMode)
{
    psxtest::TempDir dir("mr-digest");
    const std::vector<uint8_t> raw = raw_image();
    const fs::path image = dir.path() / "game.bin";
    write(image, raw);
    // The first range takes 1 byte from sector 0, 2048 from sector 1 and 951 from sector 2, so the
    // data offset has to change from 24 to 16 in mid-range. The empty range must give the digest
    // of no bytes.
    struct Case {
        const char* name;
        uint64_t position, length;
    } cases[] = {
        {"across three mode 2 and mode 1 sectors", 2047, 3000},
        {"inside the mode 1 sector", 2 * 2048 + 5, 100},
        {"empty", 100, 0},
    };
    for (const Case& c : cases) {
        std::string digest, error;
        ASSERT_TRUE(mod_disc_range_sha256(image, ModPatchTarget::disc_user, c.position, c.length, &digest, &error))
            << c.name << ": " << error;
        EXPECT_EQ(digest, sha(user_bytes(raw, c.position, c.length))) << c.name;
    }
    std::string digest, error;
    // Raw ranges are plain file bytes: 2 from the end of sector 0 and 8 from the sync pattern of
    // sector 1, with no header skipped.
    ASSERT_TRUE(mod_disc_range_sha256(image, ModPatchTarget::disc_raw, 2350, 10, &digest, &error)) << error;
    EXPECT_EQ(digest, sha(std::vector<uint8_t>(raw.begin() + 2350, raw.begin() + 2360)));
    // The image has 9408 bytes and this range ends at 9409, one too far.
    EXPECT_FALSE(mod_disc_range_sha256(image, ModPatchTarget::disc_raw, 4 * 2352 - 9, 10, &digest, &error));
    EXPECT_EQ(error, "overlay expected range exceeds stock image");
}

TEST(ModImageDigest, CueSheetNamesItsFirstFile)
{
    psxtest::TempDir dir("mr-digest");
    // The first sheet shows that the keyword may be lower case and indented, that quoted names
    // keep their spaces, and that a second FILE line is ignored. A line with an unclosed quote is
    // passed over in favour of the next one.
    struct Case {
        const char* sheet;
        const char* file; // empty: refused
    } cases[] = {
        {"REM x\n  file \"My Game (Disc 1).bin\" BINARY\nFILE \"b.bin\" BINARY\n", "My Game (Disc 1).bin"},
        {"\tFILE plain.bin BINARY\n", "plain.bin"},
        {"FILE \"unclosed.bin BINARY\nFILE next.bin BINARY\n", "next.bin"},
        {"TRACK 01 MODE2/2352\n", ""},
    };
    for (const Case& c : cases) {
        const fs::path cue = dir.path() / "game.cue";
        std::ofstream(cue, std::ios::binary) << c.sheet;
        std::string error;
        const fs::path got = mod_raw_image_path(cue, &error);
        if (*c.file) {
            EXPECT_EQ(got, dir.path() / c.file) << c.sheet;
        } else {
            EXPECT_TRUE(got.empty()) << c.sheet;
            EXPECT_EQ(error, "disc CUE has no source file: " + cue.string());
        }
    }
}

TEST(ModImageDigest, FingerprintOfACueSheetIsItsDataFile)
{
    psxtest::TempDir dir("mr-digest");
    const std::vector<uint8_t> raw = raw_image();
    write(dir.path() / "data.bin", raw);
    // Different content in the second file makes the digest wrong if it is hashed as well or
    // instead.
    write(dir.path() / "audio.bin", std::vector<uint8_t>(2352 * 2, 0x42));
    std::ofstream(dir.path() / "game.cue")
        << "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
           "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    std::string digest, error;
    ASSERT_TRUE(mod_image_sha256(dir.path() / "game.cue", &digest, &error)) << error;
    EXPECT_EQ(digest, sha(raw));
    // An empty path is a success with an empty digest. The digest still held the previous result,
    // so it must be cleared.
    EXPECT_TRUE(mod_image_sha256({}, &digest, &error));
    EXPECT_TRUE(digest.empty());
    EXPECT_FALSE(mod_image_sha256(dir.path() / "missing.bin", &digest, &error));
    EXPECT_EQ(error.rfind("cannot fingerprint image: ", 0), 0u) << error;
}

} // namespace
