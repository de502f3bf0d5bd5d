// config.yaml against a pack in a scratch folder: what each line sets, which
// lines become which notes, and that aliases stay inside the pack.
#include "textures/duck_texture_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "textures/duck_texture_pack_record.h"

namespace {

namespace fs = std::filesystem;
using duck_texture::apply_config_text;

// Feeds config text to a pack record and checks the resulting settings, budgets, alias entries and
// notes. Two tests pass the text straight to apply_config_text, one goes through read_config and a
// real file, and the last calls note alone. The Pack fixture builds the record by hand in a
// scratch folder, without duck_texture_pack_create, so what a test finds in it was put there by
// the fixture, the test or the config code. Notes gather in one string joined by "; ", so the
// comparisons also pin their order.
const char* const kName = "texupload-C16-0000000000000001-7x3-0-0-1x1";
const char* const kOther = "texupload-C16-0000000000000002-7x3-0-0-1x1";

// Creates the parent folders first, because ofstream does not make them and would fail silently.
// The default text "x" is no real image, which is enough here since these tests look at paths and
// never decode.
void touch(const fs::path& p, const std::string& text = "x")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The folder is declared before the record, so it is created first and removed last. Both paths
// must be set before config text is applied, since aliases resolve against replacements_dir.
struct Pack {
    psxtest::TempDir dir{"duckcfg"};
    DuckTexturePack pack;
    Pack()
    {
        pack.root = dir.str();
        pack.replacements_dir = dir / "replacements";
        fs::create_directories(pack.replacements_dir);
    }
    // Looks up by the stem of the parsed key, not by the raw text. Null means either that the name
    // does not parse or that no entry has it, so names expected to be absent must be well formed
    // to prove anything.
    const DuckTextureEntry* entry(const char* name) const
    {
        DuckTextureKey k;
        return duck_texture_parse_name(name, &k) ? duck_texture::find_entry(pack, duck_texture::stem(k)) : nullptr;
    }
};

TEST(DuckTextureConfig, OptionsValuesAndTheirNotes)
{
    Pack p;
    // Values may be quoted, end in a carriage return or carry a comment after a blank. 70000 is
    // refused as above 65535, the largest 16-bit value, and the threshold stays at 16.
    apply_config_text(p.pack, "# comment\n"
                              "DumpC16Textures: yes\n"
                              "DumpC16Textures: Off\n"
                              "DumpTexturePages: \"True\"\n"
                              "ReplacementScaleLinearFilter: on # trailing comment\n"
                              "ReducePaletteRange: maybe\n"
                              "MaxVRAMWriteSplits: 7\r\n"
                              "DumpTextureWidthThreshold: 70000\n"
                              "DumpTextureHeightThreshold: 8#9\n"
                              "MaxHashCacheEntries: 100000\n"
                              "MaxHashCacheVRAMUsageMB: 1000\n"
                              "MaxReplacementCacheVRAMUsage: 16\n"
                              "dumpc16textures: true\n"
                              "no colon here\n"
                              "  Nested: 1\n"
                              "\n");
    const DuckTexturePackConfig& c = p.pack.config;
    EXPECT_FALSE(c.dump_c16_textures); // the later line wins; keys are case-sensitive
    EXPECT_TRUE(c.dump_texture_pages);
    EXPECT_TRUE(c.replacement_scale_linear_filter);
    EXPECT_TRUE(c.reduce_palette_range); // refused value keeps the default
    EXPECT_EQ(c.max_vram_write_splits, 7);
    EXPECT_EQ(c.dump_texture_width_threshold, 16);
    EXPECT_EQ(c.dump_texture_height_threshold, 16); // "#" without a blank is part of the value
    // Too large a cache limit is lowered without a note: 100000 entries become 4096, and 1000 MB
    // gives a snapshot budget of 64 MiB. The 16 MB decode limit is taken as given.
    EXPECT_EQ(p.pack.hash_cache_limit, 4096u);
    EXPECT_EQ(p.pack.snapshot_budget, 64ull << 20);
    EXPECT_EQ(p.pack.decode_budget, 16ull << 20);
    EXPECT_EQ(p.pack.notes, "invalid config.yaml boolean: ReducePaletteRange; "
                            "invalid config.yaml integer: DumpTextureWidthThreshold; "
                            "invalid config.yaml integer: DumpTextureHeightThreshold; "
                            "unsupported config.yaml option: dumpc16textures; "
                            "unsupported config.yaml syntax; "
                            "unsupported nested config.yaml option: Nested");
    // Counts refused lines only; the repeated key, the lowered limits, the comment and the blank
    // line add nothing.
    EXPECT_EQ(p.pack.notes_count, 6u);

    Pack zero;
    // Zero is a valid entry limit and is kept as zero. 4294967296 is 2^32, one more than 32 bits
    // hold, so it is refused with a note and the decode budget stays at 64 MiB.
    apply_config_text(zero.pack, "MaxHashCacheEntries: 0\nMaxReplacementCacheVRAMUsage: 4294967296\n");
    EXPECT_EQ(zero.pack.hash_cache_limit, 0u);
    EXPECT_EQ(zero.pack.decode_budget, 64ull << 20);
    EXPECT_EQ(zero.pack.notes, "invalid config.yaml cache limit: MaxReplacementCacheVRAMUsage");
}

TEST(DuckTextureConfig, AliasesStayInsideTheReplacementsFolder)
{
    Pack p;
    touch(p.pack.replacements_dir / "a.png");
    touch(p.pack.replacements_dir / "sub" / "b.webp");
    touch(p.dir / "outside.png");
    std::error_code no_links; // where links cannot be made the alias finds no file: the same note
    fs::create_symlink(p.dir / "outside.png", p.pack.replacements_dir / "link.png", no_links);
    const std::string file_name = std::string(kOther) + ".png";
    DuckTextureKey held;
    ASSERT_EQ(duck_texture_parse_name(kOther, &held), 1);
    // Registers the name directly and writes no file for it, so the alias for kOther further down
    // meets a name that is already taken.
    duck_texture::add_entry(p.pack, held, p.pack.replacements_dir / file_name);

    const std::string base = "texupload-C16-00000000000000";
    // Two digits after the fourteen zeros give the sixteen hash digits a name needs. With one
    // digit the name would not parse and the null checks below would pass for the wrong reason.
    auto name = [&](int n) { return base + std::to_string(n) + "-7x3-0-0-1x1"; /* n has two digits */ };
    std::string text = std::string("  ") + kName + ": a.png\n" // before the block
                       "Aliases:\n" +
                       "  " + kName + ": sub/b.webp\n" + // first one listed wins
                       "\n# still inside\n" +
                       "  " + kName + ".png: a.png\n" +
                       "  " + kOther + ": a.png\n" + // a file holds the name: silently kept
                       "  " + name(10) + ": ../outside.png\n" + "  " + name(11) + ": /abs/a.png\n" + "  " +
                       name(12) + ": C:/a.png\n" + "  " + name(13) + ": a.txt\n" + "  " + name(14) +
                       ": missing.png\n" + "  " + name(15) + ": link.png\n" + "  not-a-name: a.png\n" + "  " +
                       name(20) + ": |\n" + "      a.png\n" + "  " + name(21) + ": >-\n" + "  " + name(22) +
                       ": a.png\n" + // consumed as the too-shallow block line
                       "  " + name(23) + ": sub\\b.webp\n" + "DumpC16Textures: true\n" + "  " + name(24) +
                       ": a.png\n"; // the block is closed
    apply_config_text(p.pack, text);

    ASSERT_NE(p.entry(kName), nullptr);
    EXPECT_EQ(fs::path(p.entry(kName)->path), p.pack.replacements_dir / "sub" / "b.webp");
    EXPECT_EQ(fs::path(p.entry(kOther)->path).filename(), file_name);
    // An alias for a name already held is dropped, not counted as a second candidate, so the entry
    // does not become ambiguous.
    EXPECT_FALSE(p.entry(kOther)->ambiguous);
    // 22 is missing although its own line is valid: the block opened by 21 expects a deeper indent
    // and swallows that line. 24 is missing because the unindented option before it ended the
    // alias list.
    for (int n : {10, 11, 12, 13, 14, 15, 21, 22, 24})
        EXPECT_EQ(p.entry(name(n).c_str()), nullptr) << name(n);
    ASSERT_NE(p.entry(name(20).c_str()), nullptr);
    EXPECT_EQ(fs::path(p.entry(name(20).c_str())->path), p.pack.replacements_dir / "a.png");
    // A backslash in the target works as a folder separator on every platform.
    ASSERT_NE(p.entry(name(23).c_str()), nullptr);
    EXPECT_EQ(fs::path(p.entry(name(23).c_str())->path), p.pack.replacements_dir / "sub" / "b.webp");
    EXPECT_TRUE(p.pack.config.dump_c16_textures);
    // The four path notes come from 10 to 13: parent folder, absolute path, drive letter and
    // unsupported extension. The two missing targets are 14 and the link of 15. The repeated kName
    // and the held kOther leave no note.
    EXPECT_EQ(p.pack.notes, std::string("unsupported nested config.yaml option: ") + kName +
                                "; unsupported alias path; unsupported alias path; unsupported alias path; "
                                "unsupported alias path; alias target missing; alias target missing; "
                                "invalid alias key; unsupported alias block; "
                                "unsupported nested config.yaml option: " +
                                name(24));
    // The four are kOther, kName, 20 and 23.
    EXPECT_EQ(p.pack.entries.size(), 4u);
}

TEST(DuckTextureConfig, FileLimitsAndMissingFile)
{
    Pack none;
    duck_texture::read_config(none.pack);
    EXPECT_EQ(none.pack.notes_count, 0u);
    EXPECT_EQ(none.pack.config.dump_texture_width_threshold, 16);

    Pack ok;
    // The second line has 5003 characters. It is skipped with a note, while the setting before it
    // still counts.
    touch(ok.dir / "config.yaml", "MaxVRAMWriteSplits: 3\n" + std::string(5000, 'y') + ": 1\n");
    duck_texture::read_config(ok.pack);
    EXPECT_EQ(ok.pack.config.max_vram_write_splits, 3);
    EXPECT_EQ(ok.pack.notes, "oversized config.yaml line");

    Pack big;
    // The first line takes 22 bytes with its newline, and 22 + 1048576 - 21 is 1048577, one byte
    // over 1 MiB. The file is refused as a whole, so even its valid first line has no effect and
    // the splits stay 0.
    touch(big.dir / "config.yaml", "MaxVRAMWriteSplits: 3\n" + std::string((1 << 20) - 21, '#'));
    duck_texture::read_config(big.pack);
    EXPECT_EQ(big.pack.notes, "config.yaml exceeds 1 MiB");
    EXPECT_EQ(big.pack.config.max_vram_write_splits, 0);

    Pack folder;
    // A folder in place of the file gets the same note as an oversized one, unlike a missing file,
    // which is silent.
    fs::create_directories(folder.dir / "config.yaml");
    duck_texture::read_config(folder.pack);
    EXPECT_EQ(folder.pack.notes, "config.yaml exceeds 1 MiB");
}

TEST(DuckTextureConfig, NotesStopGrowingButKeepCounting)
{
    DuckTexturePack pack;
    for (int i = 0; i < 500; ++i)
        duck_texture::note(pack, "unsupported config.yaml syntax");
    EXPECT_EQ(pack.notes_count, 500u);
    EXPECT_GT(pack.notes.size(), 2047u);
    // A note has 30 characters plus 2 for the separator. 64 notes make 2046 characters and the
    // 65th brings 2078, which lies between the two bounds; from there on only the counter moves.
    EXPECT_LT(pack.notes.size(), 2047u + 2 + 31);
}

} // namespace
