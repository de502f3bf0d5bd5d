// What a dumped texture is called and holds: palette ranges and hashes,
// alpha, size thresholds, merged usage, the dump history, and a worker
// that fails or is stopped with dumps still queued.
#include <gtest/gtest.h>

#include "duck_scene.h"
#include "textures/texture_image.h"

namespace {

using psxtest::DuckScene;
using psxtest::files_in;

// Drives the dump path from a draw to the PNG on disk. A typical test writes a CLUT and uploads a
// texture in a DuckScene, reports a draw with duck_texture_pack_dump_draw, then flushes and
// inspects file names or pixels. The draw only records usage; a checkpoint queues dumps for the
// worker, and a flush also waits until they are written, so the folder may be read only after a
// flush or after the worker has stopped. The setting here lowers both size thresholds to 1 so that
// small textures are written too.
const char* kSmall = "DumpTextureWidthThreshold: 1\nDumpTextureHeightThreshold: 1\n";

// A 16-colour CLUT at (0, 511) whose entry i is a distinct opaque colour.
void clut16(DuckScene& s, uint32_t x = 0, uint32_t y = 511, uint16_t base = 0)
{
    // 0x0421 adds one to red, green and blue alike, so entry 3 with base 0 is 0x0C64. The final +
    // 1 keeps entry 0 from being 0x0000, which would decode as transparent. VRAM is written
    // without telling the pack, so call this before the first upload.
    for (uint32_t i = 0; i < 16; ++i)
        s.at(x + i, y) = (uint16_t)(base + i * 0x0421 + 1);
}

// Uses EXPECT because ASSERT macros cannot return from a function with a result; after a failure
// the caller gets an empty or partial image and should check its size before indexing.
DecodedTextureImage read_png(const std::filesystem::path& p)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(duck_texture::read_image_file(p.string(), bytes)) << p;
    DecodedTextureImage img;
    std::string error;
    EXPECT_TRUE(texture_image_decode(bytes.data(), bytes.size(), 1 << 26, img, error)) << error;
    return img;
}

// Call it after a flush, or the file may not exist yet. With any count other than one the test
// fails, a default key comes back and *file is left alone.
DuckTextureKey only_dump(DuckScene& s, std::string* file = nullptr)
{
    const auto names = files_in(s.dumps());
    EXPECT_EQ(names.size(), 1u);
    DuckTextureKey k;
    if (names.size() == 1) {
        EXPECT_EQ(duck_texture_parse_name(names[0].c_str(), &k), 1) << names[0];
        if (file)
            *file = names[0];
    }
    return k;
}

TEST(DuckDump, ReducedPaletteRangeNamesAndColoursTheTexture)
{
    DuckScene s;
    clut16(s);
    // 4 words x 16 rows of 4-bit texels, indices 3..7 only
    ASSERT_EQ(s.upload_fn(0, 0, 4, 16, [](uint32_t c, uint32_t r) {
        // Packs four indices into a word, lowest nibble first: the word at column 0, row 0 holds
        // 3, 4, 5, 6 and reads 0x6543. The remainder by 5 keeps every index within 3..7.
        uint16_t w = 0;
        for (uint32_t f = 0; f < 4; ++f)
            w |= (uint16_t)((3 + (c * 4 + f + r) % 5) << (4 * f));
        return w;
    }), 1);
    const HdTextureDrawQuery q = s.query(0, 0, 0, 0, 0, 15, 15, 0, 511);
    ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
    std::string file;
    const DuckTextureKey k = only_dump(s, &file);
    EXPECT_EQ(k.palette_min, 3);
    EXPECT_EQ(k.palette_max, 7);
    EXPECT_NE(file.find("-P3-7"), std::string::npos) << file;
    // The hash covers 7 - 3 + 1 = 5 words, counted from the start of the CLUT at (0, 511) and not
    // from entry 3.
    EXPECT_EQ(k.palette_hash, s.words_hash(0, 511, 5));
    EXPECT_EQ(k.texture_hash, s.rect_hash(0, 0, 4, 16));
    EXPECT_EQ(k.width, 16);
    EXPECT_EQ(k.height, 16);

    const DecodedTextureImage img = read_png(s.dumps() / file);
    ASSERT_EQ(img.width, 16u);
    for (uint32_t c : {0u, 5u, 15u}) {
        const uint32_t r = 9;
        // Repeats the index formula of the upload, with c now a texel column instead of a word
        // column.
        const uint16_t colour = s.at(3 + (c + r) % 5, 511);
        const uint8_t* px = &img.rgba[(r * 16 + c) * 4];
        // Five bits are widened to eight with rounding to nearest. Column 0 of row 9 uses index 7,
        // colour 0x1CE8, whose red is 8: 2040 / 31 is 65 with remainder 25, so 66 is expected.
        EXPECT_EQ(px[0], (colour & 31) * 255 / 31 + ((colour & 31) * 255 % 31 >= 16 ? 1 : 0)) << c;
        EXPECT_EQ(px[2], ((colour >> 10) & 31) * 255 / 31 + (((colour >> 10) & 31) * 255 % 31 >= 16 ? 1 : 0));
        EXPECT_EQ(px[3], 255);
    }
}

TEST(DuckDump, SixteenBitAlphaFollowsSemiTransparency)
{
    // Only the word 0x8000, black with the top bit set, depends on the draw mode: alpha 143 when
    // semi-transparent, 255 when opaque. 0x0000 is fully transparent in both.
    struct Case {
        int semi;
        uint8_t alpha_8000;
        bool st_name;
    } cases[] = {{1, 143, true}, {0, 255, false}};
    for (const Case& c : cases) {
        DuckScene s("DumpC16Textures: true\n");
        ASSERT_EQ(s.upload_fn(0, 0, 16, 16, [](uint32_t x, uint32_t) {
            const uint16_t words[4] = {0x8000, 0x0000, 0x001F, 0x7C00};
            return words[x % 4];
        }), 1);
        const HdTextureDrawQuery q = s.query(0, 0, 2, 0, 0, 15, 15);
        ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, c.semi, nullptr, 0), 1);
        ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
        std::string file;
        EXPECT_EQ(only_dump(s, &file).semi_transparent, c.st_name);
        const DecodedTextureImage img = read_png(s.dumps() / file);
        ASSERT_EQ(img.rgba.size(), 16u * 16 * 4);
        const uint8_t want[4][4] = {{0, 0, 0, c.alpha_8000}, {0, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 255, 255}};
        for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(img.rgba[x * 4 + ch], want[x][ch]) << "semi " << c.semi << " texel " << x << " ch " << ch;
    }
}

TEST(DuckDump, SizeThresholdsInTexels)
{
    struct Case {
        // A word holds four 4-bit texels, so 3 words are 12 texels and miss the default threshold
        // of 16, while 4 words reach it exactly and pass. Rows count one to one.
        uint32_t words, rows;
        bool dumped;
    } cases[] = {{3, 16, false}, {4, 16, true}, {4, 15, false}};
    for (const Case& c : cases) {
        DuckScene s;
        clut16(s);
        ASSERT_EQ(s.upload(0, 0, c.words, c.rows), 1);
        const HdTextureDrawQuery q =
            s.query(0, 0, 0, 0, 0, (uint8_t)(c.words * 4 - 1), (uint8_t)(c.rows - 1), 0, 511);
        // Returns 1 even for a texture that is too small: the usage is recorded, and the size is
        // judged only when dumps are made.
        ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
        ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
        EXPECT_EQ(files_in(s.dumps()).size(), c.dumped ? 1u : 0u) << c.words << "x" << c.rows;
    }
}

TEST(DuckDump, UsageMergesPerPaletteAndSemiTransparencyOnce)
{
    DuckScene s(kSmall);
    clut16(s, 0, 511, 0);
    clut16(s, 16, 511, 0x100);
    ASSERT_EQ(s.upload(0, 0, 16, 32), 1);
    HdTextureDrawQuery q = s.query(0, 0, 0, 0, 0, 63, 31, 0, 511);
    // Lies wholly inside q and uses the same CLUT, so on its own it adds nothing new to the
    // record.
    HdTextureDrawQuery inner = s.query(0, 0, 0, 4, 4, 19, 19, 0, 511);
    HdTextureDrawQuery other = s.query(0, 0, 0, 0, 0, 63, 31, 16, 511);
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    DuckTexturePackInfo info;
    duck_texture_pack_get_info(s.pack, &info);
    EXPECT_EQ(info.dirty_sources, 1u);
    EXPECT_EQ(info.palette_records, 1u);
    EXPECT_EQ(duck_texture_pack_checkpoint_dumps(s.pack, nullptr, 0), 1);
    // A result of 0 means the draw taught the pack nothing, and the source must stay clean, or
    // each later checkpoint would go over it again.
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &inner, 0, nullptr, 0), 0);
    EXPECT_FALSE(s.track().sources.front()->dirty);
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &inner, 1, nullptr, 0), 1);
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &inner, 1, nullptr, 0), 0);
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &other, 0, nullptr, 0), 1);
    // Two records, not three: the semi-transparent draw joined the record of its palette, and only
    // the second CLUT opened a new one.
    EXPECT_EQ(s.track().palette_records, 2u);
    // the checkpoint dumped the plain name; a second one queues it again never
    EXPECT_EQ(duck_texture_pack_checkpoint_dumps(s.pack, nullptr, 0), 1);
    EXPECT_EQ(duck_texture_pack_checkpoint_dumps(s.pack, nullptr, 0), 1);
    ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
    const auto names = files_in(s.dumps());
    // The three files are the first palette drawn opaque, the same palette drawn semi-transparent,
    // and the second palette.
    ASSERT_EQ(names.size(), 3u);
    int st = 0;
    std::set<uint64_t> palettes;
    for (const std::string& n : names) {
        DuckTextureKey k;
        ASSERT_EQ(duck_texture_parse_name(n.c_str(), &k), 1);
        st += k.semi_transparent;
        palettes.insert(k.palette_hash);
    }
    EXPECT_EQ(st, 1);
    EXPECT_EQ(palettes.size(), 2u);
    duck_texture_pack_get_info(s.pack, &info);
    // dumps_queued is a running total and still reads 3 after the queue has been written, whereas
    // the flush clears the palette records.
    EXPECT_EQ(info.dumps_queued, 3u);
    EXPECT_EQ(info.palette_records, 0u);
}

TEST(DuckDump, PageCapturesPerFormatAndPalette)
{
    DuckScene s("DumpTexturePages: true\nDumpC16Textures: true\n");
    // One nonzero word makes the 256-entry CLUT at (0, 100) differ from the one at (256, 100),
    // which is all zeros.
    s.at(0, 100) = 0x1234;
    for (const uint16_t clut_x : {0, 256}) {
        HdTextureDrawQuery q = s.query(128, 256, 1, 0, 0, 31, 31, clut_x, 100);
        EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    }
    // 16-bit texels use no CLUT, so the changed CLUT position and the wider u range must not
    // produce a second capture.
    for (const uint16_t clut_x : {0, 512}) {
        HdTextureDrawQuery q = s.query(128, 256, 2, 0, 0, (uint8_t)(31 + clut_x / 16), 31, clut_x, 7);
        EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    }
    // Two captures for the 8-bit palettes and one for 16-bit. A page is 256 texels wide, which
    // takes 128 words at 8 bits and 256 words at 16 bits.
    ASSERT_EQ(s.track().pages.size(), 3u);
    EXPECT_EQ(s.track().pages[2].format, 2);
    EXPECT_EQ(s.track().pages[0].source->rect.w, 128u);
    EXPECT_EQ(s.track().pages[2].source->rect.w, 256u);
    EXPECT_EQ(s.track().pages[2].source->kind, DUCK_KIND_TEXPAGE);
    // writing a page's CLUT row drops that page's capture only
    duck_texture_pack_invalidate(s.pack, 300, 100, 1, 1);
    EXPECT_EQ(s.track().pages.size(), 2u);
}

TEST(DuckDump, FailedWriteIsStickyUntilReset)
{
    DuckScene s(kSmall);
    // A plain file where the dump folder belongs makes creating that folder fail on the worker.
    std::ofstream(s.dumps()) << "not a folder";
    clut16(s);
    ASSERT_EQ(s.upload(0, 0, 4, 4), 1);
    HdTextureDrawQuery q = s.query(0, 0, 0, 0, 0, 15, 3, 0, 511);
    ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    char error[256] = "";
    EXPECT_EQ(duck_texture_pack_flush_dumps(s.pack, error, sizeof error), -1);
    EXPECT_EQ(std::string(error).rfind("cannot create texture dump directory: ", 0), 0u) << error;
    char again[256] = "";
    // A semi-transparent draw would be new usage and return 1, so the -1 can only come from the
    // remembered failure.
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 1, again, sizeof again), -1);
    EXPECT_STREQ(again, error);
    DuckTexturePackInfo info;
    duck_texture_pack_get_info(s.pack, &info);
    EXPECT_NE(std::string(info.notes).find(error), std::string::npos);

    std::filesystem::remove(s.dumps());
    // The obstacle must go before dumping starts again, or the next flush would fail the same way.
    // The single file at the end shows that the failed dump is not written along with the new one.
    duck_texture_pack_reset_dump(s.pack);
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 1, nullptr, 0), 1);
    EXPECT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
    EXPECT_EQ(files_in(s.dumps()).size(), 1u);
}

TEST(DuckDump, StoppedWorkerWritesEveryQueuedDump)
{
    DuckScene s(kSmall);
    clut16(s);
    for (uint32_t i = 0; i < 8; ++i) {
        // Each tile is 8 words or 32 texels wide, so the eighth covers u 224 to 255 and just fits
        // the page. Separate seeds give separate contents; equal ones would share a hash and a
        // file name.
        ASSERT_EQ(s.upload(i * 8, 0, 8, 8, (uint16_t)(i + 1)), 1);
        HdTextureDrawQuery q = s.query(0, 0, 0, (uint8_t)(i * 32), 0, (uint8_t)(i * 32 + 31), 7, 0, 511);
        ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    }
    ASSERT_EQ(duck_texture_pack_checkpoint_dumps(s.pack, nullptr, 0), 1); // queued, not waited for
    // Has to finish the queue before it returns, since nothing below waits. With the worker
    // stopped, its queue can also be read without a lock.
    duck_texture::stop_worker(s.pack->worker);
    EXPECT_EQ(files_in(s.dumps()).size(), 8u);
    EXPECT_TRUE(s.pack->worker.dump_queue.empty());
}

TEST(DuckDump, RecordBudgetDumpsOldestRecordsFirst)
{
    // thresholds no usage passes: records are counted, never written
    DuckScene s("DumpTextureWidthThreshold: 65535\n");
    ASSERT_EQ(s.upload(0, 0, 4, 4), 1);
    for (uint32_t i = 0; i < 8192; ++i) {
        // 64 CLUTs per row over 128 rows give 8192 positions, the last at (1008, 127). Nearly all
        // hold the same zeros, so records are told apart by position and not by content.
        HdTextureDrawQuery q = s.query(0, 0, 0, 0, 0, 15, 3, (uint16_t)(i % 64 * 16), (uint16_t)(i / 64));
        ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1) << i;
    }
    EXPECT_EQ(s.track().palette_records, 8192u);
    HdTextureDrawQuery q = s.query(0, 0, 0, 0, 0, 15, 3, 0, 300);
    // The 8193rd record goes over the budget. The older ones all belong to one source and leave
    // together, so the count falls to 1 instead of staying at 8192.
    EXPECT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 0, nullptr, 0), 1);
    EXPECT_EQ(s.track().palette_records, 1u);
    // The source itself survives and holds just the draw that caused the clearing, recognised by
    // its CLUT row 300.
    ASSERT_EQ(s.track().sources.front()->records.size(), 1u);
    EXPECT_EQ(s.track().sources.front()->records[0].clut_y, 300);
}

} // namespace
