// Cover discovery, asset paths and folder links.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/launcher_artwork.h"
#include "launcher_files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The 64 and 65 letter keys bracket the length limit: 64 passes, 65 does not. The last bad key is
// a two-byte UTF-8 letter, so bytes outside ASCII are refused too.
TEST(Artwork, KeysAreOnePlainFolderName)
{
    EXPECT_TRUE(launcher_artwork::key_valid("QXLS-38815"));
    EXPECT_TRUE(launcher_artwork::key_valid(std::string(64, 'a')));
    for (const std::string& bad : std::vector<std::string>{"../x", ".hidden", "A B", "", std::string(65, 'a'), "a/b", "a\\b", "\xC3\xA9"})
        EXPECT_FALSE(launcher_artwork::key_valid(bad)) << bad;
}

TEST(Artwork, RanksByTheFirstWordFound)
{
    // A lower rank is better. FrontBack.tga holds two ranked words and gets 0, the better of them,
    // whatever the letter case. front/x.png gets 3 because only the file name counts, not the
    // folder.
    struct {
        const char* path;
        int rank;
    } cases[] = {{"x/front.PNG", 0}, {"cover_front.jpg", 0}, {"FrontBack.tga", 0}, {"back.png", 1},
                 {"disc1.jpeg", 2},  {"title.png", 3},       {"front/x.png", 3}};
    for (const auto& c : cases) EXPECT_EQ(launcher_artwork::rank(c.path), c.rank) << c.path;
}

TEST(Artwork, ScanListsImagesBestFirstAndSkipsTheRest)
{
    psxtest::TempDir dir("artwork");
    const fs::path g = dir / "QXLS-38815";
    fs::create_directories(g);
    for (const char* name : {"b.png", "a.png", "a.pngx.png", "disc1.jpeg", "back.TGA", "cover_front.jpg",
                             "notes.txt", "cover.webp"})
        lntest::spit(g / name, "x");
    // Its name would rank first, so it would head the list if scan went by names alone.
    fs::create_directory(g / "front.png"); // a folder, not an image
    // The target is a valid image, yet only b.png itself is expected: links are left out.
    fs::create_symlink(g / "b.png", g / "front_link.png");
    {
        // one byte over the limit
        std::ofstream big(g / "front_big.png", std::ios::binary);
        // Seeking to 33554432 and putting one byte makes the size 33554433 without writing the
        // gap. The block closes the stream, so the full size is on disk before scan runs.
        big.seekp(32 * 1024 * 1024);
        big.put('x');
    }
    std::vector<std::string> names;
    for (const std::string& p : launcher_artwork::scan(dir.str(), "QXLS-38815"))
        names.push_back(fs::path(p).filename().string());
    // Ranks run 0, 1, 2, then three files of rank 3 in name order; a.png sorts before a.pngx.png.
    const std::vector<std::string> want = {"cover_front.jpg", "back.TGA", "disc1.jpeg", "a.png", "a.pngx.png", "b.png"};
    EXPECT_EQ(names, want);
    EXPECT_TRUE(launcher_artwork::scan(dir.str(), "../QXLS-38815").empty());
    EXPECT_TRUE(launcher_artwork::scan(dir.str(), "missing").empty());
}

TEST(Artwork, AssetNamesResolveBesideTheProgram)
{
    EXPECT_EQ(launcher_asset_join("E:\\Game\\", "assets/img/x.tga"), "E:/Game/assets/img/x.tga");
    EXPECT_EQ(launcher_asset_join("/opt/k", "assets\\fonts\\a.ttf"), "/opt/k/assets/fonts/a.ttf");
    EXPECT_EQ(launcher_asset_join("E:\\Game\\", "D:\\art\\x.png"), "D:/art/x.png");
    EXPECT_EQ(launcher_asset_join("/opt/k/", "/abs/x"), "/abs/x");
    EXPECT_EQ(launcher_asset_join("E:\\Game\\", ""), "E:/Game/");
    // An empty or null name gives back the base with its slashes turned forward, and no closing
    // slash is added.
    EXPECT_EQ(launcher_asset_join("E:/Game", nullptr), "E:/Game");
    EXPECT_EQ(launcher_asset_join("", "assets/x"), "assets/x");
    // the real base: the test program's own folder
    const std::string base = asset("");
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(base.back(), '/');
    EXPECT_TRUE(fs::is_directory(fs::path(base)));
}

TEST(Artwork, FolderUrlsEscapeEveryOtherByte)
{
    EXPECT_EQ(launcher_directory_path_url("E:\\My Games\\Mods"), "file:///E:/My%20Games/Mods");
    // The server name becomes the URL's host, hence two slashes after the scheme instead of three.
    EXPECT_EQ(launcher_directory_path_url("\\\\server\\share\\x"), "file://server/share/x");
    EXPECT_EQ(launcher_directory_path_url("/home/a b"), "file:///home/a%20b");
    // A colon is kept only as part of a drive letter; elsewhere it becomes %3A.
    EXPECT_EQ(launcher_directory_path_url("/h/\xC3\xA9:x"), "file:///h/%C3%A9%3Ax");

    psxtest::TempDir dir("artwork");
    lntest::spit(dir / "file", "x");
    std::string url, error;
    EXPECT_TRUE(launcher_directory_url(dir.str().c_str(), url, error));
    // The expected text is not escaped, so this holds only while the temp path has no byte that
    // needs escaping.
    EXPECT_EQ(url, "file://" + fs::path(dir.str()).lexically_normal().string());
    EXPECT_FALSE(launcher_directory_url(dir.str("file").c_str(), url, error));
    EXPECT_EQ(error, "The selected folder does not exist.");
    // url still held the result of the successful call, so a failure must clear it.
    EXPECT_TRUE(url.empty());
    EXPECT_FALSE(launcher_directory_url(dir.str("none").c_str(), url, error));
    EXPECT_EQ(error, std::error_code(ENOENT, std::generic_category()).message());
    EXPECT_FALSE(launcher_directory_url("", url, error));
    EXPECT_EQ(error, "No folder selected.");
}

} // namespace
