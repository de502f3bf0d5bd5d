// CRC-named packs built in scratch folders: which names are keys, which
// folder a root opens, which file keeps a key, and an identity that only
// the set of keys decides.
#include "textures/hd_texture_pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/switches.h"
#include "support/temp_dir.h"
#include "textures/hd_texture_names.h"

namespace {

namespace fs = std::filesystem;

// Builds scratch folders of tiny files and checks how CRC-style names become keys and how a root
// path becomes an open pack. touch() writes the files, whose content is not a real image, so
// opening a pack has to work from names alone. Opened wraps hd_texture_pack_create and keeps
// either the pack or the error text. The name tests call the parsers directly; the pack tests go
// through Opened and then read the entries, the counts and the identity.
void touch(const fs::path& p, const std::string& text = "x")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Owns the pack and destroys it at the end of its scope, so references into entries must not
// outlive it. After a failed opening the pointer is still null and error holds the reason. Do not
// copy an Opened: both copies would destroy the same pack.
struct Opened {
    HdTexturePack* pack = nullptr;
    std::string error;
    explicit Opened(const fs::path& root) : Opened(root.string().c_str()) {}
    explicit Opened(const char* root)
    {
        // The buffer starts non-empty, so the check on success proves that the call clears the
        // message.
        char buf[128] = "stale";
        if (!hd_texture_pack_create(root, &pack, buf, sizeof buf))
            error = buf;
        else
            EXPECT_STREQ(buf, "");
    }
    ~Opened() { hd_texture_pack_destroy(pack); }
};

TEST(HdTextureNames, PngNamesAndKeyTexts)
{
    struct Case {
        const char* name;
        bool ok;
        uint32_t hash, clut;
    } cases[] = {
        {"ab-3c.png", true, 0xAB, 0x3C},
        {"ab-0.PNG", true, 0xAB, 0},
        {"ab-INDEX.png", true, 0xAB, 0xFFFFFFFF},
        {"00000001-FFFFFFFe.png", true, 1, 0xFFFFFFFE},
        {"ab-1-2.png", false, 0, 0},
        {"ab-.png", false, 0, 0},
        {"-1.png", false, 0, 0},
        {"ab-1.png.bak", false, 0, 0},
        {"ab-1.jpg", false, 0, 0},
        {"123456789-1.png", false, 0, 0},
        {"ab- 1.png", false, 0, 0},
        {"ab1.png", false, 0, 0},
        {"ag-1.png", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs are compared for accepted names only; nothing is promised about them after a
        // refusal.
        uint32_t h = 7, k = 7;
        EXPECT_EQ(hd_texture::parse_png_filename(fs::path("dir") / c.name, h, k), c.ok);
        if (c.ok) {
            EXPECT_EQ(h, c.hash);
            EXPECT_EQ(k, c.clut);
        }
    }
}

TEST(HdTextureNames, HashesIniRows)
{
    psxtest::TempDir dir("hdini");
    // Rows without a usable key or without a text are skipped, and blanks and the carriage return
    // around a text are dropped. 0abc-1 and abc-1 are the same numbers, hence the same key.
    touch(dir / "Hashes.ini", "[section]\n"
                              "# abc-1 = comment\n"
                              "  abc-1 =  first text  \r\n"
                              "abc-2 =\n"
                              "not a key = x\n"
                              "no equals sign\n"
                              "ABC-INDEX=indexed\n"
                              "0abc-1 = second text\n");
    std::unordered_map<uint64_t, std::string> map;
    hd_texture::parse_hashes_ini(dir / "Hashes.ini", map);
    // The size must be checked before the lookups, because operator[] would add a missing key.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[hd_texture::entry_key(0xABC, 1)], "second text"); // a later row of the key replaces
    EXPECT_EQ(map[hd_texture::entry_key(0xABC, 0xFFFFFFFF)], "indexed");
    std::unordered_map<uint64_t, std::string> none;
    hd_texture::parse_hashes_ini(dir / "missing.ini", none);
    EXPECT_TRUE(none.empty());
}

TEST(HdTexturePack, RootForms)
{
    psxtest::TempDir dir("hdpack");
    // numeric PNGs in the root: the root is the folder; Hashes.ini from the parent
    touch(dir / "Hashes.ini", "abc-1 = from the parent\n");
    touch(dir / "flat/abc-1.png");
    touch(dir / "flat/sub/def-2.png"); // not seen: no recursion
    {
        Opened o(dir / "flat");
        ASSERT_NE(o.pack, nullptr) << o.error;
        EXPECT_EQ(fs::path(o.pack->replacement_dir), dir / "flat");
        EXPECT_EQ(o.pack->entries.size(), 1u);
        // The folder has no Hashes.ini of its own at this point, so the text comes from the one
        // beside it.
        EXPECT_EQ(o.pack->entries.at(hd_texture::entry_key(0xABC, 1)).alias, "from the parent");
        EXPECT_EQ(o.pack->alias_count, 1u);
    }
    touch(dir / "flat/Hashes.ini", "abc-1 = own\nfff-1 = no file\n");
    {
        Opened o(dir / "flat");
        ASSERT_NE(o.pack, nullptr) << o.error;
        EXPECT_EQ(o.pack->entries.at(hd_texture::entry_key(0xABC, 1)).alias, "own");
        // alias_count counts the rows read, including fff-1, for which there is no PNG.
        EXPECT_EQ(o.pack->alias_count, 2u);
        EXPECT_EQ(o.pack->entries.size(), 1u); // rows make no entries
    }
    // Hashes.ini and exactly one replacement folder
    touch(dir / "nested/Hashes.ini", "");
    // The mixed case shows that the folder suffix is matched without regard to case.
    touch(dir / "nested/Game-Texture-Replacements/abc-1.png");
    {
        // The trailing slash is part of the test: the stored root must come out without it, or the
        // path comparison below would fail.
        Opened o(dir / "nested/");
        ASSERT_NE(o.pack, nullptr) << o.error;
        EXPECT_EQ(fs::path(o.pack->root), dir / "nested");
        EXPECT_EQ(fs::path(o.pack->replacement_dir), dir / "nested/Game-Texture-Replacements");
    }
    touch(dir / "nested/other-texture-replacements/abc-2.png");
    // A second matching folder is an error instead of a silent choice between the two.
    EXPECT_EQ(Opened(dir / "nested").error, "pack root must contain exactly one *-texture-replacements directory");
    touch(dir / "bare/x-texture-replacements/abc-1.png"); // no Hashes.ini: the folder is ignored
    EXPECT_EQ(Opened(dir / "bare").error, "no numeric PNGs or Hashes.ini + replacement directory found");
    touch(dir / "empty/Hashes.ini", "");
    // The only PNG lies one level too deep, and the replacement folder is not searched recursively
    // either.
    touch(dir / "empty/x-texture-replacements/sub/abc-1.png");
    EXPECT_EQ(Opened(dir / "empty").error, "replacement directory has no numeric PNGs");
    EXPECT_EQ(Opened(dir / "flat/abc-1.png").error, "HD asset root is not a directory");
    EXPECT_EQ(Opened(dir / "missing").error, "HD asset root is not a directory");

    char buf[32];
    // A null result pointer is refused with a message, even though the root exists.
    EXPECT_EQ(hd_texture_pack_create(dir.str().c_str(), nullptr, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "out_pack is null");
}

TEST(HdTexturePack, EnvironmentRootIsReadAtEveryOpening)
{
    psxtest::TempDir dir("hdpack");
    touch(dir / "abc-1.png");
    // Starts from a known state, whatever the environment of the test run holds.
    psxtest::set_switch("KELVANITE_HD_TEXTURE_ROOT", nullptr);
    EXPECT_EQ(Opened("").error, "HD asset root is unset (KELVANITE_HD_TEXTURE_ROOT)");
    psxtest::set_switch("KELVANITE_HD_TEXTURE_ROOT", dir.str().c_str());
    {
        HdTexturePack* pack = nullptr;
        // A null root falls back to the environment as the empty one does, and the call also
        // accepts having no error buffer.
        ASSERT_EQ(hd_texture_pack_create(nullptr, &pack, nullptr, 0), 1);
        EXPECT_EQ(pack->entries.size(), 1u);
        hd_texture_pack_destroy(pack);
    }
    // An empty value counts as unset.
    psxtest::set_switch("KELVANITE_HD_TEXTURE_ROOT", "");
    EXPECT_EQ(Opened(static_cast<const char*>(nullptr)).error, "HD asset root is unset (KELVANITE_HD_TEXTURE_ROOT)");
    // Cleared again so that later tests do not inherit the root.
    psxtest::set_switch("KELVANITE_HD_TEXTURE_ROOT", nullptr);
}

TEST(HdTexturePack, DuplicatesAndIdentity)
{
    psxtest::TempDir dir("hdpack");
    touch(dir / "a/ABC-1.png");
    touch(dir / "a/abc-00000001.png");
    touch(dir / "a/abc-001.PNG"); // names that differ only in case are one file on some systems
    touch(dir / "a/ff-index.png");
    touch(dir / "b/FF-INDEX.png");
    touch(dir / "b/0abc-0001.png");
    Opened a(dir / "a"), b(dir / "b");
    ASSERT_NE(a.pack, nullptr) << a.error;
    ASSERT_NE(b.pack, nullptr) << b.error;
    const HdTextureEntryRecord& e = a.pack->entries.at(hd_texture::entry_key(0xABC, 1));
    // Upper case sorts before lower case, so ABC-1.png comes before both abc- names.
    EXPECT_EQ(fs::path(e.path).filename(), "ABC-1.png"); // first in path order
    EXPECT_TRUE(e.duplicate);
    // Three files share the key abc-1, yet the count is 1: it counts keys that have duplicates,
    // not surplus files.
    EXPECT_EQ(a.pack->duplicate_count, 1u);
    EXPECT_EQ(a.pack->png_count, 4u);
    EXPECT_EQ(a.pack->texture_hashes.size(), 2u);

    // the same keys under other names give the same identity
    EXPECT_EQ(hd_texture_pack_identity(a.pack), hd_texture_pack_identity(b.pack));
    uint32_t h = 0x811C9DC5u; // FNV-1a of the keys' bytes, low byte first, keys ascending
    // A key holds the hash in its upper 32 bits and the palette part in its lower. Written low
    // byte first, ff-index gives FF FF FF FF FF 00 00 00 and abc-1 gives 01 00 00 00 BC 0A 00 00;
    // ff-index comes first because 0xFF is below 0xABC.
    for (uint8_t byte : {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xBC, 0x0A, 0x00, 0x00})
        h = (h ^ byte) * 0x01000193u;
    EXPECT_EQ(hd_texture_pack_identity(a.pack), h);
    touch(dir / "c/abc-2.png");
    Opened c(dir / "c");
    EXPECT_NE(hd_texture_pack_identity(c.pack), hd_texture_pack_identity(a.pack));
    // Zero is the answer for no pack, so a real pack must differ from it.
    EXPECT_NE(hd_texture_pack_identity(c.pack), 0u);
    EXPECT_EQ(hd_texture_pack_identity(nullptr), 0u);
}

} // namespace
