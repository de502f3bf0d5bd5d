// Donor media: disc images of both sector sizes made here (one with an
// audio track after its data track), a ROM in its three byte orders, plain
// files, and the refusals of each form.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mod_donor_media_fixture.h"
#include "mod_tree.h"
#include "mods/mod_donor_media.h"
#include "mods/mod_files.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

void write_bytes(const fs::path& path, const Bytes& bytes)
{
    // The string's range constructor keeps embedded zero bytes, which a C string would cut at the
    // first one.
    modtree::write_text(path, std::string(bytes.begin(), bytes.end()));
}

struct Load {
    bool ok;
    ModMediaBytes bytes;
    std::string error;
};

// Runs one load and checks the rule each result must keep: success gives bytes and no error text,
// failure gives a null reference and some text. The reference starts out non-null, so a refusal
// that merely left it alone would fail the first check.
Load load(const fs::path& path, const std::string& format, uint64_t size, const std::string& sha)
{
    Load r;
    r.bytes = std::make_shared<const Bytes>(1, 0); // a previous reference is released
    r.ok = load_mod_media(path, format, size, sha, r.bytes, &r.error);
    EXPECT_EQ(r.ok, r.bytes != nullptr);
    EXPECT_EQ(r.ok, r.error.empty()) << r.error;
    return r;
}

TEST(ModDonorMedia, DiscImagesLoadTheirDataTrack)
{
    psxtest::TempDir dir{"moddonor"};
    // Twenty sectors are 40960 bytes. The descriptor sits in sector 16, so three sectors follow
    // it, and both copies of its volume size say 20.
    const Bytes user = donorfix::user_volume(20, 20, 20);
    const std::string sha = fingerprint_text(user);
    write_bytes(dir / "v.iso", user);
    Load iso = load(dir / "v.iso", "psx-disc", user.size(), sha);
    ASSERT_TRUE(iso.ok) << iso.error;
    EXPECT_EQ(*iso.bytes, user);

    // raw sectors, mode 2 (form 1 and form 2 alike), then an audio track
    write_bytes(dir / "d.bin", donorfix::raw_image(user, 2, 10));
    // Times count 75 frames to the second, so INDEX 00 at 00:00:20 is frame 20, right where the 20
    // data sectors end. A data track that ran on to INDEX 01 would have 22 sectors and miss the
    // declared size.
    modtree::write_text(dir / "d.cue", "FILE \"d.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:22\n");
    Load raw = load(dir / "d.cue", "psx-disc", user.size(), sha);
    ASSERT_TRUE(raw.ok) << raw.error;
    EXPECT_EQ(*raw.bytes, user);
    // Mode 1 puts the user data at offset 16 instead of 24, and here no cue sheet describes the
    // image.
    write_bytes(dir / "m1.bin", donorfix::raw_image(user, 1));
    EXPECT_TRUE(load(dir / "m1.bin", "psx-disc", user.size(), sha).ok);

    struct Case {
        const char* name;
        Bytes image;
        const char* file;
        uint64_t size;
        const char* error;
    };
    // Zeroing raw sector 3 also wipes its sync and mode bytes. The descriptor in sector 16 stays
    // whole, so the refusal has to come from a check of the single sectors.
    Bytes zero_sector = donorfix::raw_image(user, 2);
    std::fill_n(zero_sector.begin() + 3 * donorfix::kRaw, donorfix::kRaw, 0);
    // Byte 1 of the descriptor is the first letter of "CD001".
    Bytes no_pvd = user;
    no_pvd[16 * donorfix::kUser + 1] = 'X';
    Bytes small_blocks = user;
    small_blocks[16 * donorfix::kUser + 129] = 0x04;
    // The first three rows each break one size relation: 43008 bytes declared for a 40960-byte
    // track, a little-endian size of 20 against a big-endian 21, and two copies that agree on 19
    // while the track has 20 sectors.
    const Case cases[] = {
        {"one sector more declared", user, "a.iso", user.size() + donorfix::kUser,
         "donor data-track size does not match"},
        {"volume sizes disagree", donorfix::user_volume(20, 20, 21), "a.iso", user.size(),
         "donor data-track size does not match"},
        {"volume smaller than the track", donorfix::user_volume(20, 19, 19), "a.iso", user.size(),
         "donor data-track size does not match"},
        {"an all-zero raw sector", zero_sector, "a.bin", user.size(), "donor volume contains a non-data sector"},
        {"no volume descriptor", no_pvd, "a.iso", user.size(), "donor disc is not a 2048-byte ISO9660 volume"},
        {"512-byte blocks", small_blocks, "a.iso", user.size(), "donor disc is not a 2048-byte ISO9660 volume"},
    };
    for (const Case& c : cases) {
        write_bytes(dir / c.file, c.image);
        // `sha` belongs to the intact volume and matches none of these images, so the texts
        // expected here also show that faults of structure are reported ahead of a digest
        // mismatch.
        const Load r = load(dir / c.file, "psx-disc", c.size, sha);
        EXPECT_EQ(r.error, c.error) << c.name;
    }
    EXPECT_EQ(load(dir / "none.iso", "psx-disc", user.size(), sha).error, "cannot open donor disc");
}

TEST(ModDonorMedia, RomByteOrdersLoadToTheBigEndianImage)
{
    psxtest::TempDir dir{"moddonor"};
    Bytes big(128);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = uint8_t(i * 5 + 1);
    // These four bytes tell the order of the image: 80 37 12 40 as it stands, 37 80 40 12 with the
    // bytes of each pair swapped, 40 12 37 80 with each group of four reversed.
    big[0] = 0x80, big[1] = 0x37, big[2] = 0x12, big[3] = 0x40;
    Bytes swapped = big, little = big;
    for (size_t i = 0; i < big.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    for (size_t i = 0; i < big.size(); i += 4) {
        std::swap(little[i], little[i + 3]);
        std::swap(little[i + 1], little[i + 2]);
    }
    // One digest, that of the big-endian image, serves all three files, so the loader has to
    // reorder the bytes before it hashes them.
    const std::string sha = fingerprint_text(big);
    for (const auto& [name, image] : {std::pair{"z64", big}, {"v64", swapped}, {"n64", little}}) {
        write_bytes(dir / name, image);
        const Load r = load(dir / name, "n64-rom", image.size(), sha);
        ASSERT_TRUE(r.ok) << name << ": " << r.error;
        EXPECT_EQ(*r.bytes, big) << name;
    }
    Bytes odd = big;
    odd[0] = 0x12;
    write_bytes(dir / "odd", odd);
    EXPECT_EQ(load(dir / "odd", "n64-rom", odd.size(), sha).error, "unrecognized N64 ROM byte order");
    // 63 is odd and 66 is even but no multiple of four, so neither length divides into whole
    // words.
    for (size_t n : {size_t(63), size_t(66)}) {
        write_bytes(dir / "short", Bytes(big.begin(), big.begin() + n));
        EXPECT_EQ(load(dir / "short", "n64-rom", n, sha).error, "invalid N64 ROM size") << n;
    }
}

TEST(ModDonorMedia, PlainFilesAndTheDeclaredIdentity)
{
    psxtest::TempDir dir{"moddonor"};
    const std::string text = "donor bytes";
    modtree::write_text(dir / "f", text);
    const std::string sha = fingerprint_text(text);
    Load ok = load(dir / "f", "file", text.size(), sha);
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(std::string(ok.bytes->begin(), ok.bytes->end()), text);

    struct Case {
        std::string format;
        uint64_t size;
        std::string sha;
        const char* error;
    };
    // The digest is refused for its form: an upper-case digit gives the "invalid" text and not the
    // mismatch one.
    std::string upper = sha;
    upper[0] = 'A';
    // The file has 11 bytes. Sizes 0 and 536870913 (512 MiB plus one) are refused as declarations,
    // before any comparison with the file, while 12 is a valid declaration that does not match.
    // "other bytes" is 11 bytes long too, so only its digest differs.
    const Case cases[] = {
        {"file", text.size(), upper, "invalid donor size or SHA-256"},
        {"file", 0, sha, "invalid donor size or SHA-256"},
        {"file", 536870913, sha, "invalid donor size or SHA-256"},
        {"file", text.size(), sha.substr(1), "invalid donor size or SHA-256"},
        {"folder", text.size(), sha, "unsupported donor media format"},
        {"file", text.size() + 1, sha, "donor file size does not match"},
        {"file", text.size(), fingerprint_text(std::string("other bytes")), "donor SHA-256 does not match"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(dir / "f", c.format, c.size, c.sha).error, c.error) << c.format << " " << c.size;
    // a missing file gives the system's text
    EXPECT_FALSE(load(dir / "missing", "file", 4, sha).error.empty());
    // A caller may pass no error string; the refusal then shows only in the result and the null
    // reference.
    ModMediaBytes bytes;
    EXPECT_FALSE(load_mod_media(dir / "f", "file", 1, sha, bytes, nullptr));
    EXPECT_EQ(bytes, nullptr);
}

} // namespace
