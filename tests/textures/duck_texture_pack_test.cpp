// Pack folders built in a scratch folder: which root is opened, which file
// wins a name, what becomes a note, and how deep the walk goes.
#include "textures/duck_texture_pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "textures/duck_texture_pack_record.h"

namespace {

namespace fs = std::filesystem;

// A valid name for a one-texel part of a 7 x 3 source. Tests that need further entries change only
// the last digit of the hash.
const std::string kName = "texupload-C16-0000000000000001-7x3-0-0-1x1";

// The file holds a single byte and is no real image, so these tests work only as long as opening a
// pack goes by names and does not decode.
void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
}

// Opens root; on failure the test fails with the reason.
struct Opened {
    DuckTexturePack* pack = nullptr;
    DuckTexturePackInfo info{};
    std::string error;
    // The temporary string lives until the delegated constructor has returned, so the pointer is
    // good for the whole call.
    explicit Opened(const fs::path& root) : Opened(root.string().c_str()) {}
    explicit Opened(const char* root)
    {
        // If a failing open wrote no reason, the error would read "untouched" and the comparison
        // with the expected text would fail.
        char buf[256] = "untouched";
        if (duck_texture_pack_create(root, &pack, buf, sizeof buf))
            duck_texture_pack_get_info(pack, &info);
        else
            error = buf;
    }
    // Runs after failed opens as well, when pack is null.
    ~Opened() { duck_texture_pack_destroy(pack); }
    // Looks up by canonical stem, so the spelling and extension of the argument don't matter. A
    // "?" means the name itself is invalid, while an empty result means the pack has no such
    // entry.
    std::string path_of(const std::string& name) const
    {
        DuckTextureKey k;
        if (!duck_texture_parse_name(name.c_str(), &k))
            return "?";
        const DuckTextureEntry* e = duck_texture::find_entry(*pack, duck_texture::stem(k));
        return e ? e->path : "";
    }
};

TEST(DuckTexturePack, RootFormsAndFailures)
{
    psxtest::TempDir dir("duckpack");
    touch(dir / "pack/replacements" / (kName + ".png"));
    std::ofstream(dir / "pack/config.yaml") << "ReplacementScaleLinearFilter: yes\n";
    {
        Opened whole(dir / "pack");
        ASSERT_NE(whole.pack, nullptr) << whole.error;
        EXPECT_EQ(whole.info.replacements, 1u);
        EXPECT_EQ(fs::path(whole.info.root), dir / "pack");
        EXPECT_EQ(duck_texture_pack_linear_filter(whole.pack), 1);
        EXPECT_EQ(whole.pack->dumps_dir, dir / "pack/dumps");
        EXPECT_FALSE(fs::exists(dir / "pack/dumps")); // made only when a dump is written
    }
    {
        Opened inner(dir / "pack/replacements/"); // the parent is the pack: config and dumps from there
        ASSERT_NE(inner.pack, nullptr) << inner.error;
        EXPECT_EQ(fs::path(inner.info.root), dir / "pack");
        EXPECT_EQ(duck_texture_pack_linear_filter(inner.pack), 1);
    }
    // The folder name is recognised whatever its case, but only as a whole: replacements2 is not
    // taken for a replacements folder.
    touch(dir / "caps/Replacements" / (kName + ".png"));
    touch(dir / "other/replacements2" / (kName + ".png"));
    {
        Opened caps(dir / "caps/Replacements");
        EXPECT_EQ(fs::path(caps.info.root), dir / "caps");
        EXPECT_EQ(caps.info.replacements, 1u);
        Opened other(dir / "other/replacements2"); // a pack of its own, with no replacements folder
        EXPECT_EQ(fs::path(other.info.root), dir / "other/replacements2");
        EXPECT_EQ(other.info.replacements, 0u);
        // A root that does not exist still opens, as an empty pack. Only an unset root or one that
        // is a file is an error.
        Opened missing(dir / "nowhere");
        ASSERT_NE(missing.pack, nullptr);
        EXPECT_EQ(missing.info.replacements, 0u);
    }
    EXPECT_EQ(Opened(dir / "pack/config.yaml").error, "texture pack root is not a directory");
    EXPECT_EQ(Opened("").error, "texture pack root is unset");
    char small[8];
    // Any non-null value serves, as it is never dereferenced; it shows that a failed create resets
    // the pointer. The eight-byte buffer gets the first seven characters of the reason and a
    // terminator.
    DuckTexturePack* p = reinterpret_cast<DuckTexturePack*>(&small);
    EXPECT_EQ(duck_texture_pack_create(nullptr, &p, small, sizeof small), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_STREQ(small, "texture");
    EXPECT_EQ(duck_texture_pack_linear_filter(nullptr), 0);
    EXPECT_EQ(duck_texture_pack_revision(nullptr), 0u);
}

TEST(DuckTexturePack, FirstInPathOrderWinsAndTheRestAreAmbiguous)
{
    psxtest::TempDir dir("duckpack");
    const fs::path rep = dir / "replacements";
    // The winner is .jpg although it is created last, because path order and not creation order
    // decides.
    for (const char* ext : {".png", ".webp", ".jpg"})
        touch(rep / (kName + ext));
    const std::string other = "texupload-C16-0000000000000002-7x3-0-0-1x1";
    // a file in a subfolder competes by the folder's name: "0" sorts first
    touch(rep / "0" / (other + ".webp"));
    touch(rep / "b" / (other + ".png"));
    touch(rep / "a" / (other + ".png"));
    touch(rep / (other + ".png"));
    // aliases fill only names no file provides
    const std::string aliased = "texupload-C16-0000000000000003-7x3-0-0-1x1";
    // kName already has files, so its alias is passed over; the third name has none and takes its
    // alias. Alias targets are relative to the replacements folder.
    std::ofstream(dir / "config.yaml") << "Aliases:\n  " << kName << ": a/" << other << ".png\n  " << aliased
                                       << ": b/" << other << ".png\n";
    Opened o(dir.path());
    ASSERT_NE(o.pack, nullptr) << o.error;
    EXPECT_EQ(fs::path(o.path_of(kName)), rep / (kName + ".jpg"));
    EXPECT_EQ(fs::path(o.path_of(other)), rep / "0" / (other + ".webp"));
    EXPECT_EQ(fs::path(o.path_of(aliased)), rep / "b" / (other + ".png"));
    // Counts names, not files: seven files provide two names and the alias adds the third.
    EXPECT_EQ(o.info.replacements, 3u);
    EXPECT_EQ(o.info.ambiguous, 2u); // third copies do not count again
    EXPECT_EQ(o.info.ignored, 0u);
}

TEST(DuckTexturePack, NotesForCandidatesOnly)
{
    psxtest::TempDir dir("duckpack");
    const fs::path rep = dir / "replacements";
    touch(rep / "readme.txt");
    touch(rep / (kName + ".txt"));
    touch(rep / "texupload-C16-0000000000000001-7x3-0-0-9x9.png");
    touch(rep / "vram-write-0000000000000001-7x3.png");
    touch(dir / "outside" / (kName + ".png"));
    std::error_code no_links; // where links cannot be made there is nothing to skip
    fs::create_symlink(dir / "outside" / (kName + ".png"), rep / (kName + ".png"), no_links);
    // If the link were followed, the valid name behind it would be indexed and the count of 0
    // below would fail.
    fs::create_directory_symlink(dir / "outside", rep / "linked", no_links);
    Opened o(dir.path());
    ASSERT_NE(o.pack, nullptr) << o.error;
    EXPECT_EQ(o.info.replacements, 0u);
    // The notes come in path order, with the .txt file before the 9x9 name and vram-write last. A
    // 9 x 9 part cannot fit a 7 x 3 source. The readme and the links leave no note, which is why
    // ignored is 3.
    EXPECT_STREQ(o.info.notes, "unsupported replacement image format; invalid or unsupported replacement filename; "
                               "invalid or unsupported replacement filename");
    EXPECT_EQ(o.info.ignored, 3u);
}

TEST(DuckTexturePack, WalkStopsSixteenLevelsDown)
{
    psxtest::TempDir dir("duckpack");
    fs::path deep = dir / "replacements";
    // Sixteen nested folders put the first file exactly at the limit; the folder e would be the
    // seventeenth level.
    for (int i = 0; i < 16; ++i)
        deep /= "d";
    touch(deep / (kName + ".png")); // inside 16 levels: indexed and noted
    touch(deep / "e" / "texupload-C16-0000000000000002-7x3-0-0-1x1.png"); // never seen
    Opened o(dir.path());
    ASSERT_NE(o.pack, nullptr) << o.error;
    EXPECT_EQ(o.info.replacements, 1u);
    EXPECT_EQ(fs::path(o.path_of(kName)), deep / (kName + ".png"));
    // The folder at the limit holds two items, the file and the folder e, and the note appears
    // twice.
    EXPECT_STREQ(o.info.notes, "replacement nesting exceeds 16 levels; replacement nesting exceeds 16 levels");
}

} // namespace
