// The window icon's search order and decoding, and the screenshot writer:
// PNG files that decode to the pixels given, written through a temporary
// into the screenshots folder and never outside it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>

#include "core/crc32.h"
#include "host/present/present_shot.h"
#include "host/video/window_icon.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Creates the file along with its missing parent folders. The content is no image, which is enough
// for the search since it goes by the path.
void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Files are planted from the least preferred place to the most preferred, and the earlier ones
// stay, so each new result shows that the later place wins: ../assets, then the base folder, then
// its own assets folder.
TEST(WindowIcon, SearchPrefersTheAssetsFolderAndSkipsDirectories)
{
    psxtest::TempDir dir("psx_icon");
    const fs::path base = dir / "bin";
    fs::create_directories(base);
    EXPECT_EQ(window_icon_find(base.string()), "") << "nothing there";
    touch(dir / "assets" / "kelvanite.png");
    EXPECT_EQ(window_icon_find(base.string()), (base / ".." / "assets" / "kelvanite.png").string());
    fs::create_directories(base / "kelvanite.png"); // a folder of that name is no candidate
    EXPECT_EQ(window_icon_find(base.string()), (base / ".." / "assets" / "kelvanite.png").string());
    fs::remove(base / "kelvanite.png");
    touch(base / "kelvanite.png");
    EXPECT_EQ(window_icon_find(base.string()), (base / "kelvanite.png").string());
    touch(base / "assets" / "kelvanite.png");
    EXPECT_EQ(window_icon_find(base.string()), (base / "assets" / "kelvanite.png").string());
}

TEST(WindowIcon, TheBuiltIconDecodesAndGarbageDoesNot)
{
    std::ifstream f(PSX_TEST_ICON, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(bytes.empty()) << PSX_TEST_ICON;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(window_icon_decode(bytes.data(), bytes.size(), rgba, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(rgba.size(), 64u * 64u * 4u);
    EXPECT_EQ(rgba[3], 0) << "a transparent corner";
    // Alpha is the fourth byte of a pixel: row 32, column 32 is pixel 2080, so its alpha sits at
    // 8323.
    EXPECT_EQ(rgba[(32 * 64 + 32) * 4 + 3], 255) << "an opaque middle";
    // what is not a PNG within the icon limits never reaches the decoder
    std::string pgm = "P5 1000 1000 65535\n"; // the decoder overruns on this one
    // 1000 x 1000 samples of two bytes fill 2000000 bytes, so the PGM is complete and is refused
    // for its signature, not for being cut short.
    pgm.resize(pgm.size() + 2000000, '\0');
    std::vector<uint8_t> wide = bytes; // the built icon claiming 64 x 70000 pixels
    // The height is big-endian at bytes 20 to 23: 0x00011170 is 70000.
    wide[20] = 0;
    wide[21] = 1;
    wide[22] = 0x11;
    wide[23] = 0x70;
    // The header chunk's checksum covers its type and 13 data bytes, 17 in all from offset 12, and
    // is stored at 29 with the high byte first. Renewing it keeps the chunk valid, so the refusal
    // must come from the size.
    const uint32_t crc = crc32_compute(&wide[12], 17);
    for (int i = 0; i < 4; i++) wide[29 + i] = uint8_t(crc >> (24 - 8 * i));
    // The last row has no PNG signature either, yet expects the length message: the length is
    // checked before the signature.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;
    } refused[] = {
        {"16-bit binary PGM", std::vector<uint8_t>(pgm.begin(), pgm.end()), "not a PNG file (no PNG signature)"},
        {"signature and junk", {0x89, 'P', 'N', 'G', 1, 2, 3}, "not a PNG file (no PNG signature)"},
        {"a height beyond the limit", wide, "PNG of 64 x 70000 pixels exceeds 256 x 256"},
        {"nothing", {}, "empty file"},
        {"more bytes than an icon may have", std::vector<uint8_t>(kWindowIconMaxBytes + 1, 0),
         "the file is larger than 4194304 bytes"},
    };
    for (const auto& c : refused) {
        std::string why;
        // The outputs start dirty because a refusal must empty the pixels and zero both sizes, not
        // leave old values.
        rgba.assign(4, 1);
        w = h = 5;
        EXPECT_FALSE(window_icon_decode(c.bytes.data(), c.bytes.size(), rgba, w, h, &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_TRUE(rgba.empty() && w == 0 && h == 0) << c.what;
    }
}

TEST(ScreenshotWriter, PngHoldsThePixelsAndStaysInsideTheFolder)
{
    psxtest::TempDir dir("psx_shot");
    present_shot_set_folder(dir.str().c_str());
    const uint8_t rgb[] = {255, 0, 0, 0, 128, 255, 1, 2, 3, 40, 50, 60};
    char err[256] = "";
    // The folders a and b do not exist yet; the writer has to create them.
    ASSERT_EQ(present_shot_write_png("a/b/shot.png", 2, 2, rgb, err, sizeof err), 1) << err;
    int w = 0, h = 0, n = 0;
    stbi_uc* p = stbi_load((dir / "a/b/shot.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 12), std::vector<uint8_t>(rgb, rgb + 12));
    stbi_image_free(p);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "no temporary left: " << e.path();

    EXPECT_EQ(present_shot_write_png("../escape.png", 2, 2, rgb, err, sizeof err), 0);
    EXPECT_STREQ(err, "The screenshot path may not contain \"..\".");
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.png"));
    EXPECT_EQ(present_shot_write_png("empty.png", 0, 2, rgb, err, sizeof err), 0);
    EXPECT_FALSE(fs::exists(dir / "empty.png"));
    // The folder setting outlives this test while the temporary folder does not, so it is cleared.
    present_shot_set_folder(nullptr);
}

}  // namespace
