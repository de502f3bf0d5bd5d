// Dump files: the exact bytes of a small dump, that an existing name is
// never written over, and that racing writers of one name both succeed and
// leave only the one file.
#include "textures/texture_dump_png.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/psx_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so a missing dump shows up as a wrong size or
// content.
std::vector<uint8_t> slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The order of a directory listing is unspecified, so callers compare names only where one is
// expected and otherwise count.
std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    return out;
}

TEST(TextureDumpPng, OnePixelDumpIsSeventyThreeBytesAndReadsBack)
{
    psxtest::TempDir dir("dumppng");
    // The two folders do not exist yet, so the writer has to create them.
    const fs::path target = dir / "dumps/deeper/texupload-C16-0000000000000001-7x3-0-0-1x1.png";
    const uint8_t px[4] = {0x12, 0x34, 0x56, 0x78};
    duck_texture::write_dump_png(target, px, 1, 1);
    const std::vector<uint8_t> f = slurp(target);
    // 8 bytes of signature, 25 of IHDR, 12 + 16 of IDAT and 12 of IEND make 73.
    ASSERT_EQ(f.size(), 73u);
    // IDAT at 33: length 16, a zlib stream of one final stored block
    const uint8_t* idat = &f[41];
    // This is the low byte of the length. The 16 are 2 of zlib header, 5 of block header, 5 of
    // data and 4 of checksum.
    ASSERT_EQ(f[36], 16);
    uint8_t raw[8];
    // Room for 8 where 5 are due, a filter byte and one RGBA pixel, so a slightly longer row shows
    // as a wrong length.
    uLongf raw_len = sizeof raw;
    ASSERT_EQ(uncompress(raw, &raw_len, idat, 16), Z_OK);
    ASSERT_EQ(raw_len, 5u);
    EXPECT_EQ(raw[0], 0); // filter byte
    // A PNG chunk's CRC covers its type and data but not its length, and is stored high byte
    // first.
    EXPECT_EQ(crc32(0, &f[37], 4 + 16), (uLong)f[57] << 24 | f[58] << 16 | f[59] << 8 | f[60]);
    int w, h, n;
    stbi_uc* img = stbi_load_from_memory(f.data(), (int)f.size(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // n is the file's own channel count, whatever was asked for, so the dump itself holds RGBA.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::vector<uint8_t>(img, img + 4), std::vector<uint8_t>(px, px + 4));
    stbi_image_free(img);
    EXPECT_EQ(names_in(target.parent_path()).size(), 1u);
}

TEST(TextureDumpPng, ExistingNameIsKept)
{
    psxtest::TempDir dir("dumppng");
    const fs::path target = dir / "t.png";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // dump is tried.
    std::ofstream(target, std::ios::binary) << "edited by hand";
    const uint8_t px[16] = {};
    // Finding the name taken is no error: the call returns without throwing.
    duck_texture::write_dump_png(target, px, 2, 2);
    const std::vector<uint8_t> kept = slurp(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "edited by hand");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.png"});
}

TEST(TextureDumpPng, RacingWritersOfOneNameBothSucceed)
{
    psxtest::TempDir dir("dumppng");
    std::vector<uint8_t> px(64 * 64 * 4, 0xAB);
    for (int round = 0; round < 20; ++round) {
        const fs::path target = dir / ("r" + std::to_string(round) + ".png");
        // Each thread writes only its own string, so no lock is needed. The catch inside the
        // thread matters, as an exception leaving it would end the whole test program.
        std::string errors[2];
        std::thread a([&] {
            try {
                duck_texture::write_dump_png(target, px.data(), 64, 64);
            } catch (const std::exception& e) {
                errors[0] = e.what();
            }
        });
        try {
            duck_texture::write_dump_png(target, px.data(), 64, 64);
        } catch (const std::exception& e) {
            errors[1] = e.what();
        }
        // The join has to precede the checks, which read the other thread's string.
        a.join();
        EXPECT_EQ(errors[0], "");
        EXPECT_EQ(errors[1], "");
        int w = 0, h = 0, n = 0;
        EXPECT_TRUE(stbi_info(target.string().c_str(), &w, &h, &n));
        EXPECT_EQ(w, 64);
    }
    EXPECT_EQ(names_in(dir.path()).size(), 20u) << "a temporary was left behind";
}

TEST(TextureDumpPng, FailuresNameTheirStepAndLeaveNothing)
{
    psxtest::TempDir dir("dumppng");
    std::ofstream(dir / "file", std::ios::binary) << "x";
    const uint8_t px[4] = {};
    try {
        duck_texture::write_dump_png(dir / "file/sub/t.png", px, 1, 1);
        ADD_FAILURE() << "a file in the folder's place was not refused";
    } catch (const std::runtime_error& e) {
        // rfind from position 0 can only match at the start, so this tests the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("cannot create texture dump directory: ", 0), 0u) << e.what();
    }
    EXPECT_THROW(duck_texture::write_dump_png(dir / "z.png", px, 0, 1), std::runtime_error);
    // Neither the refused zero-width dump nor a temporary may remain.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"file"});
}

TEST(PublishNoReplace, MovesOnlyOntoAFreeName)
{
    psxtest::TempDir dir("publish");
    std::ofstream(dir / "a", std::ios::binary) << "A";
    std::ofstream(dir / "b", std::ios::binary) << "B";
    EXPECT_EQ(psx::publish_no_replace(dir / "a", dir / "b"), psx::PublishResult::exists);
    EXPECT_EQ(slurp(dir / "b"), std::vector<uint8_t>{'B'});
    // When the name is taken, the source stays where it was and is still the caller's to remove.
    EXPECT_TRUE(fs::exists(dir / "a"));
    EXPECT_EQ(psx::publish_no_replace(dir / "a", dir / "c"), psx::PublishResult::published);
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(slurp(dir / "c"), std::vector<uint8_t>{'A'});
    int err = 0;
    EXPECT_EQ(psx::publish_no_replace(dir / "missing", dir / "d", &err), psx::PublishResult::failed);
    EXPECT_NE(err, 0);
}

} // namespace
