// The installation check against small pack trees in a scratch folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "textures/duck_texture_name.h"
#include "textures/hd_texture_install.h"
#include "textures/texture_dump_png.h"

namespace {

namespace fs = std::filesystem;

// Runs gpu_hd_textures_validate_install on small folder trees and compares its verdict, the folder
// it answers and the exact status text. image_name() makes a valid hash-style file name, png()
// writes an image of any size under it, and make_pack() joins them into the smallest pack that
// passes. check() calls the validator and copies its buffers into a Result. Most tests start from
// a good pack and change one thing, so the status text tells which rule decided.
std::string image_name(uint16_t w, uint16_t h, uint64_t hash)
{
    DuckTextureKey key;
    key.texture_hash = hash;
    key.source_width = w;
    key.source_height = h;
    key.width = w;
    key.height = h;
    key.kind = DUCK_KIND_TEXUPLOAD;
    key.format = DUCK_FORMAT_C16;
    return duck_texture::stem(key) + ".png";
}

// Makes the parent folders too, so a test can name a deep path at once. The pixels are a flat
// 0x80, as the tests look at size and readability, not content.
void png(const fs::path& p, uint32_t w, uint32_t h)
{
    fs::create_directories(p.parent_path());
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0x80);
    duck_texture::write_dump_png(p, rgba.data(), w, h);
}

// A pack folder with one 16 x 16 replacement drawn at twice its size.
fs::path make_pack(const fs::path& dir)
{
    // The name states 16 x 16 and the file is 32 x 32, an even factor of 2. Any hash will do,
    // since the validator is given no VRAM to compare it with.
    png(dir / "replacements" / image_name(16, 16, 0x1234), 32, 32);
    return dir;
}

struct Result {
    int ok;
    std::string folder, status;
};

Result check(const fs::path& folder, const char* game = "SLUS-01234")
{
    // The folder buffer starts with text in it, so a refusal that left it untouched would show up
    // in the result.
    char out[4096] = "stale", status[1024] = "";
    const int ok = gpu_hd_textures_validate_install(folder.string().c_str(), game, out, sizeof out, status,
                                                    sizeof status);
    return {ok, out, status};
}

// Names the game as the caller spelled it, even where the folder on disk is spelled another way.
const std::string kInstalled = "Installed - 1 validated images; target SLUS-01234. Asset coverage depends on the pack.";

TEST(TextureInstall, NormalisedFolderNameOrReplacementsFolderGivesThePack)
{
    psxtest::TempDir tmp("texinst");
    const fs::path pack = make_pack(tmp.path() / "slus_01234");
    // The pack itself, its child and its parent must all lead to the same absolute pack path. The
    // name slus_01234 matches SLUS-01234 because case and separator do not count.
    for (const fs::path& chosen : {pack, pack / "replacements", tmp.path()}) {
        const Result r = check(chosen);
        EXPECT_EQ(r.ok, 1) << chosen << ": " << r.status;
        EXPECT_EQ(r.status, kInstalled);
        EXPECT_EQ(fs::path(r.folder), fs::absolute(pack));
    }
}

TEST(TextureInstall, TomlGameIdsReplaceTheFolderName)
{
    psxtest::TempDir tmp("texinst");
    const fs::path named = make_pack(tmp.path() / "SLUS01234");
    // The temporary stream is closed at the end of the statement, so check() reads a complete
    // file. Each later write truncates the one before. The folder name alone would match here, yet
    // the declared list decides.
    std::ofstream(named / "texture-pack.toml") << "game_ids = [\"SCES-99999\"]\n";
    EXPECT_EQ(check(named).ok, 0);
    // One matching id in the list is enough, and ids are compared as loosely as folder names: a
    // space instead of the hyphen still matches.
    std::ofstream(named / "texture-pack.toml") << "game_ids = [\"other\", \"slus 01234\"]\n";
    EXPECT_EQ(check(named).ok, 1);
    std::ofstream(named / "texture-pack.toml") << "game_ids = [\n";
    const Result bad = check(named);
    EXPECT_EQ(bad.ok, 0);
    // rfind from position 0 is a prefix test; the rest of the text comes from the parser and is
    // left open.
    EXPECT_EQ(bad.status.rfind("Not installed - TOML syntax error in ", 0), 0u) << bad.status;
    std::ofstream(named / "texture-pack.toml") << "game_ids = [7]\n";
    EXPECT_EQ(check(named).status, "Not installed - texture-pack.toml: game_ids holds a value that is not a string");
}

TEST(TextureInstall, SearchStopsFourLevelsDown)
{
    psxtest::TempDir tmp("texinst");
    // Here the pack folder is the fourth level below the chosen one and is found; with "d" in
    // between it is the fifth and is not.
    make_pack(tmp.path() / "a" / "b" / "c" / "SLUS-01234");
    EXPECT_EQ(check(tmp.path()).ok, 1);
    psxtest::TempDir deep("texinst");
    make_pack(deep.path() / "a" / "b" / "c" / "d" / "SLUS-01234");
    const Result r = check(deep.path());
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.status, "Not installed - Incompatible or unidentified pack: no target for SLUS-01234. Select a "
                        "matching game-ID folder or a pack declaring game_ids in texture-pack.toml.");
    EXPECT_EQ(r.folder, "");
}

TEST(TextureInstall, ScanLimitAndChoosingThePackDirectly)
{
    psxtest::TempDir tmp("texinst");
    const fs::path pack = make_pack(tmp.path() / "SLUS-01234");
    fs::create_directories(pack / "replacements" / "more");
    for (int i = 0; i < 4100; i++)
        std::ofstream(tmp.path() / ("f" + std::to_string(i)));
    // Choosing the pack directly succeeds in spite of the 4100 files beside it.
    EXPECT_EQ(check(pack).ok, 1);
    // the pack's own tree is not scanned, the 4100 files beside it are
    fs::remove_all(pack);
    // With the pack gone, the outcome cannot depend on the order in which the folder lists its
    // entries. The limit is reported rather than a missing pack, because the search did not
    // finish.
    EXPECT_EQ(check(tmp.path()).status,
              "Not installed - Folder scan limit reached; select the pack folder itself.");
}

TEST(TextureInstall, RefusalMessages)
{
    struct Case {
        const char* what;
        void (*build)(const fs::path& pack);
        std::string status;
    };
    // Each build function alters a valid pack. An even factor passes, as 256 x 128 over 64 x 32 is
    // 4 both ways, while 256 x 64 gives 4 and 2 and is refused. The bad name lies in a subfolder,
    // so subfolders of replacements are checked too.
    const Case cases[] = {
        {"two siblings", [](const fs::path& p) { make_pack(p.parent_path() / "slus01234"); },
         "Not installed - Several compatible packs found; select the desired pack folder."},
        {"text file ignored", [](const fs::path& p) { std::ofstream(p / "replacements" / "notes.txt") << "x"; },
         kInstalled},
        {"bad name", [](const fs::path& p) { png(p / "replacements" / "sub" / "picture.png", 4, 4); },
         "Not installed - Invalid replacement filename: picture.png"},
        {"factor 4 of 64 x 32", [](const fs::path& p) { png(p / "replacements" / image_name(64, 32, 9), 256, 128); },
         "Installed - 2 validated images; target SLUS-01234. Asset coverage depends on the pack."},
        {"uneven scale", [](const fs::path& p) { png(p / "replacements" / image_name(64, 32, 9), 256, 64); },
         "Not installed - Replacement image has an incompatible scale: " + image_name(64, 32, 9)},
        {"empty image",
         [](const fs::path& p) { std::ofstream(p / "replacements" / image_name(8, 8, 5), std::ios::binary); },
         "Not installed - Replacement image exceeds installer limits."},
        {"no images", [](const fs::path& p) { fs::remove(p / "replacements" / image_name(16, 16, 0x1234)); },
         "No texture pack installed"},
    };
    for (const Case& c : cases) {
        psxtest::TempDir tmp("texinst");
        const fs::path pack = make_pack(tmp.path() / "SLUS-01234");
        c.build(pack);
        // The parent is chosen, not the pack, so that the sibling made by the first case is seen.
        const Result r = check(tmp.path());
        EXPECT_EQ(r.status, c.status) << c.what;
        // The expected verdict follows from the text: only a status that begins with "Installed"
        // goes with 1.
        EXPECT_EQ(r.ok, c.status.rfind("Installed", 0) == 0) << c.what;
    }
}

TEST(TextureInstall, UndecodableImageNamesTheDecoderMessage)
{
    psxtest::TempDir tmp("texinst");
    const fs::path pack = make_pack(tmp.path() / "SLUS-01234");
    // The file name is valid and the file is not empty, so the check gets as far as decoding.
    std::ofstream(pack / "replacements" / image_name(8, 8, 5), std::ios::binary) << "not a png";
    const Result r = check(pack);
    const std::string head = "Not installed - Invalid image " + image_name(8, 8, 5) + ": ";
    EXPECT_EQ(r.status.rfind(head, 0), 0u) << r.status;
    EXPECT_GT(r.status.size(), head.size());
}

TEST(TextureInstall, MissingFolderAndShortBuffers)
{
    psxtest::TempDir tmp("texinst");
    EXPECT_EQ(check("").status, "No texture pack installed");
    EXPECT_EQ(check(tmp.path() / "gone").status, "No texture pack installed - selected folder is missing.");
    const fs::path pack = make_pack(tmp.path() / "SLUS-01234");
    // The folder path cannot fit in 4 bytes, so the call fails even though the pack is good. The
    // path comes back empty rather than cut, while the status is cut to 11 characters and its
    // terminator.
    char out[4] = "x", status[12] = "";
    EXPECT_EQ(gpu_hd_textures_validate_install(pack.string().c_str(), "SLUS-01234", out, sizeof out, status,
                                               sizeof status),
              0);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(status, "Not install");
}

} // namespace
