// Preparing a patched ROM: the SHA-1 under the cache names, the copy named
// after both digests with the ROM's extension, and each refusal's message.
#include <string.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/crc32.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_read_file.h"
#include "launcher/msu1_copy.h"
#include "launcher/patch_encoder.h"
#include "launcher/rom_patch_cache.h"
#include "core/psx_sha1.h"
#include "support/temp_dir.h"

namespace {

using lntest::slurp;
using lntest::spit;

std::string sha1(const std::string& s)
{
    uint8_t d[20];
    char hex[41];
    deduzoui_sha1_compute(s.data(), s.size(), d);
    deduzoui_sha1_hex(d, hex);
    return hex;
}


struct Prepare : ::testing::Test {
    psxtest::TempDir dir{"romcache"};
    std::string rom = dir.str("game.sfc");
    std::string patch = dir.str("fix.ips");
    std::string cache = dir.str("cache");
    std::string rom_bytes = std::string(16, '\x11');
    std::string patch_bytes;
    std::string rom_sha1;
    RomPatchRequest req{};
    void SetUp() override
    {
        std::filesystem::create_directory(cache);
        const patchenc::Bytes p = patchenc::Ips().data(2, {0x22, 0x33}).done();
        patch_bytes.assign(p.begin(), p.end());
        spit(rom, rom_bytes);
        spit(patch, patch_bytes);
        rom_sha1 = sha1(rom_bytes);
        req = {rom.c_str(), rom_sha1.c_str(), 1, patch.c_str(), cache.c_str(), nullptr};
    }
};

TEST_F(Prepare, CopyIsNamedAfterBothDigests)
{
    RomPatchPrepared out;
    ASSERT_EQ(rom_patch_prepare(&req, &out), 1) << out.status;
    std::string want_image = rom_bytes;
    want_image[2] = '\x22';
    want_image[3] = '\x33';
    EXPECT_EQ(std::string(out.path), cache + "/" + rom_sha1 + "-" + sha1(patch_bytes) + ".sfc");
    std::string written;
    ASSERT_TRUE(launcher::read_file(out.path, written));
    EXPECT_EQ(written, want_image);
    EXPECT_EQ(std::string(out.sha1), sha1(want_image));
    char crc[9];
    snprintf(crc, sizeof crc, "%08x", crc32_compute(want_image.data(), want_image.size()));
    EXPECT_STREQ(out.crc32, crc);
    EXPECT_STREQ(out.status, "Patch prepared and checksum-verified.");

    // a second Play rewrites the same file; nothing else is left in the cache
    const std::string expected = out.sha1;
    req.expected_sha1 = expected.c_str();
    ASSERT_EQ(rom_patch_prepare(&req, &out), 1);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(cache)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);

    const std::string long_ext = dir.str("game.abcdefghijkl");  // a 13-character extension
    spit(long_ext, rom_bytes);
    req.rom_path = long_ext.c_str();
    ASSERT_EQ(rom_patch_prepare(&req, &out), 1);
    EXPECT_EQ(std::string(out.path).substr(std::string(out.path).size() - 4), ".rom");
}

TEST_F(Prepare, EachRefusalSaysWhy)
{
    const std::string bad_patch = dir.str("bad.ips");
    spit(bad_patch, "PATCH\x00\x00\x01\x00\x05\x01");  // a record cut short
    const std::string other = std::string(40, 'f');
    const std::string nowhere = dir.str("no/such/folder");
    const std::string missing = dir.str("none.ips");
    const std::string deep = cache + "/" + std::string(480, 'd');
    struct Case {
        const char* what;
        RomPatchRequest req;
        const char* status;
    } cases[] = {
        {"unverified", {rom.c_str(), rom_sha1.c_str(), 0, patch.c_str(), cache.c_str(), nullptr},
         "The source ROM must verify before applying a patch."},
        {"no digest", {rom.c_str(), "", 1, patch.c_str(), cache.c_str(), nullptr},
         "The source ROM must verify before applying a patch."},
        {"no cache", {rom.c_str(), rom_sha1.c_str(), 1, patch.c_str(), "", nullptr},
         "Patch file or cache directory is unavailable."},
        {"missing patch", {rom.c_str(), rom_sha1.c_str(), 1, missing.c_str(), cache.c_str(), nullptr},
         "Could not read the source ROM or patch file."},
        {"damaged patch", {rom.c_str(), rom_sha1.c_str(), 1, bad_patch.c_str(), cache.c_str(), nullptr},
         "Patch rejected: wrong source, invalid data, or checksum failure."},
        {"other release", {rom.c_str(), rom_sha1.c_str(), 1, patch.c_str(), cache.c_str(), other.c_str()},
         "This executable was built for a different patch release."},
        {"unwritable cache", {rom.c_str(), rom_sha1.c_str(), 1, patch.c_str(), nowhere.c_str(), nullptr},
         "Could not write the patched-ROM cache."},
        {"path too long", {rom.c_str(), rom_sha1.c_str(), 1, patch.c_str(), deep.c_str(), nullptr},
         "The patched-ROM cache path is too long."},
    };
    for (const Case& c : cases) {
        RomPatchPrepared out;
        memset(&out, 'x', sizeof out);
        EXPECT_EQ(rom_patch_prepare(&c.req, &out), 0) << c.what;
        EXPECT_STREQ(out.status, c.status) << c.what;
        EXPECT_STREQ(out.path, "") << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_empty(cache));
}

TEST(Msu1Copy, WrittenBesideTheRomUnderItsOwnName)
{
    struct Case {
        const char* rom;
        const char* copy;
    } names[] = {{"D:/roms/game.sfc", "D:/roms/game.msu1.sfc"},
                 {"D:\\roms\\game.v1.smc", "D:\\roms\\game.v1.msu1.smc"},
                 {"/my.roms/game", "/my.roms/game.msu1"}};
    for (const Case& c : names) {
        char out[64];
        launcher_msu1_copy_path(c.rom, out, sizeof out);
        EXPECT_STREQ(out, c.copy) << c.rom;
    }

    psxtest::TempDir dir("msu1");
    const std::string rom = dir.str("game.sfc"), patch = dir.str("msu1.ips");
    spit(rom, "ROM!");
    const patchenc::Bytes p = patchenc::Ips().data(4, {'+'}).done();
    spit(patch, std::string(p.begin(), p.end()));
    char out[512];
    ASSERT_EQ(launcher_msu1_copy(rom.c_str(), patch.c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir.str("game.msu1.sfc"));
    std::string copy;
    ASSERT_TRUE(launcher::read_file(out, copy));
    EXPECT_EQ(copy, "ROM!+");

    std::filesystem::remove(out);
    spit(patch, "PATCH\x00\x00");  // no record, no terminator, too short
    EXPECT_EQ(launcher_msu1_copy(rom.c_str(), patch.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.str("game.msu1.sfc")));
}

}  // namespace
