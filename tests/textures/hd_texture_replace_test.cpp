// The session's CRC-named side (tracking through the hooks, the restage
// list, the residency record a save slot carries, acquisition) and the
// composition of hash-named parts, against scratch packs and a VRAM array.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "state/state_neighbours.h"
#include "support/temp_dir.h"
#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_name.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/hd_texture_compose.h"
#include "textures/hd_texture_diag.h"
#include "textures/hd_texture_draw.h"
#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_hooks.h"
#include "textures/hd_texture_pack.h"
#include "textures/hd_texture_residency.h"
#include "textures/hd_texture_session.h"
#include "textures/hd_texture_session_state.h"
#include "textures/hd_texture_tracking.h"
#include "textures/texture_dump_png.h"

namespace {

namespace fs = std::filesystem;

// Drives the texture session through its hooks, with a plain array as VRAM and no renderer. Tests
// put words into the array, write a pack whose file names are hashes of those words, configure the
// session, report uploads and then ask for the image of a draw. The order matters: names are
// computed from the words present at that moment, and a draw finds nothing until its upload has
// been tracked. Replace covers CRC-named packs, the restage list and the save-slot record; Compose
// adds hash-named parts that are merged into one image and cached.
constexpr uint16_t kPage64Direct = 1 | 2 << 7; // page x 64, 15-bit

std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return px;
}

// The session works on the address of vram, so direct writes to the array are seen by it. The
// vector must not be resized during a test, and TearDown ends the session before the member is
// destroyed.
class Replace : public ::testing::Test {
protected:
    psxtest::TempDir tmp{"texreplace"};
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512, 0);
    char error[256] = "";

    void SetUp() override { gpu_hd_textures_set_vram(vram.data()); }
    void TearDown() override { gpu_hd_textures_shutdown(); }

    // Writes seed + 16 * row + column, so words within a rectangle up to 16 wide are all
    // different. Coordinates wrap at 1024 and 512 as VRAM does.
    void fill(int x, int y, int w, int h, uint16_t seed)
    {
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                vram[(size_t)((y + r) & 511) * 1024 + ((x + c) & 1023)] = (uint16_t)(seed + r * 16 + c);
    }
    // Hashes what the array holds now, in row order. Call it after fill() and before the words are
    // changed.
    uint32_t crc_of(int x, int y, int w, int h) const
    {
        std::vector<uint16_t> words;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                words.push_back(vram[(size_t)((y + r) & 511) * 1024 + ((x + c) & 1023)]);
        return hd_texture_crc32_words_le(words.data(), words.size());
    }
    // Reports an upload without writing any words, so fill() has to come first. The begin and
    // track hooks are called as a pair for the same rectangle.
    void upload(int x, int y, int w, int h)
    {
        gpu_hd_textures_begin_upload(x, y, w, h);
        gpu_hd_textures_track_upload(x, y, w, h);
    }
    // A CRC-named pack with one 64 x 64 image for the words now at the
    // rectangle; answers its folder.
    std::string crc_pack(const char* name, int x, int y, int w, int h, const std::vector<uint8_t>& px)
    {
        const fs::path dir = tmp.path() / name;
        fs::create_directories(dir);
        char file[32];
        snprintf(file, sizeof file, "%08x-00000000.png", crc_of(x, y, w, h));
        // The size is fixed, so px must hold 64 * 64 * 4 bytes whatever the rectangle measures.
        duck_texture::write_dump_png(dir / file, px.data(), 64, 64);
        return dir.string();
    }
    // Waits up to about two seconds (400 tries of 5 ms). On 1 the caller holds the image and has
    // to release it. The palette position is fixed at (0, 0), which does for 15-bit pages.
    int acquire(uint16_t texpage, const int32_t box[4], GpuHdTextureImage& image)
    {
        // the decode runs on the reader's worker: ask again, as draws do
        for (int i = 0; i < 400; i++) {
            if (gpu_hd_textures_acquire_draw(texpage, 0, 0, box, 0, 0, &image))
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }
    // Looked up afresh on each call, because configuring another pack gives the session another
    // reader.
    HdTexturePack* crc_reader() { return g_hd_session.session->beetle; }
};

TEST_F(Replace, CrcNamedUploadIsReplacedWithItsTrackedPlacement)
{
    fill(64, 0, 16, 16, 0x1000);
    const std::string pack = crc_pack("game-texture-replacements", 64, 0, 16, 16, solid(64, 64, 0, 255, 0));
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    ASSERT_NE(crc_reader(), nullptr);
    // The corners are inclusive: 0 to 15 is 16 texels.
    const int32_t box[4] = {0, 0, 15, 15};
    GpuHdTextureImage image;
    EXPECT_EQ(gpu_hd_textures_acquire_draw(kPage64Direct, 0, 0, box, 0, 0, &image), 0) << "nothing uploaded yet";

    upload(64, 0, 16, 16);
    ASSERT_EQ(acquire(kPage64Direct, box, image), 1);
    EXPECT_EQ(image.kind, 1);
    // The CRC fills the upper half of the key; the palette half is 0.
    EXPECT_EQ(image.key, (uint64_t)crc_of(64, 0, 16, 16) << 32);
    // Extents are in texels and width is in image pixels, so this image has 64 / 16 = 4 pixels per
    // texel.
    EXPECT_EQ(image.extent_u, 16);
    EXPECT_EQ(image.extent_v, 16);
    EXPECT_EQ(image.origin_u, 0);
    EXPECT_EQ(image.width, 64);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 4), std::vector<uint8_t>({0, 255, 0, 255}));
    gpu_hd_textures_release_image(&image);

    // a draw starting inside the upload: the image is placed back by the
    // texel's position in the upload
    const int32_t inner[4] = {4, 2, 9, 7};
    // A single call is enough here, as the image was decoded for the first draw. The upload starts
    // at the page's first texel, so the origin stays (0, 0) although the draw starts at (4, 2).
    ASSERT_EQ(gpu_hd_textures_acquire_draw(kPage64Direct, 0, 0, inner, 0, 0, &image), 1);
    EXPECT_EQ(image.origin_u, 0);
    EXPECT_EQ(image.origin_v, 0);
    gpu_hd_textures_release_image(&image);

    char json[512];
    EXPECT_EQ(gpu_hd_textures_debug_uploads_at(70, 3, json, sizeof json), 1u);
    EXPECT_NE(std::string(json).find("\"rect\":[64,0,16,16]"), std::string::npos) << json;

    // a write over it: gone for the CRC-named reader
    gpu_hd_textures_invalidate(70, 3, 1, 1);
    EXPECT_EQ(gpu_hd_textures_acquire_draw(kPage64Direct, 0, 0, box, 0, 0, &image), 0);
    GpuHdTextureDiag d;
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.format, 1);
    EXPECT_EQ(d.replacement_count, 1u);
    // The two draws that got an image are counted; the pending tries and the two refused draws are
    // not.
    EXPECT_EQ(d.ready_draws, 2u);
}

TEST_F(Replace, RestageTracksAgainWhatVramStillHolds)
{
    fill(64, 0, 16, 16, 0x1000);
    fill(128, 0, 16, 16, 0x2000);
    const std::string pack = crc_pack("a-texture-replacements", 64, 0, 16, 16, solid(64, 64, 9, 9, 9));
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    // the second texture becomes replaceable too
    {
        HdTexturePack& p = *crc_reader();
        const uint32_t crc = crc_of(128, 0, 16, 16);
        // The path names no real file. That is enough here, since this texture is tracked but
        // never drawn.
        p.entries[((uint64_t)crc << 32)] = HdTextureEntryRecord{crc, 0, "/none.png", "", false};
        p.texture_hashes.insert(crc);
    }
    upload(64, 0, 16, 16);
    upload(64, 0, 16, 16);
    upload(128, 0, 16, 16);
    upload(256, 0, 8, 8); // no replacement: not remembered
    ASSERT_EQ(g_hd_session.session->restage.size(), 2u) << "equal uploads are remembered once";
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(crc_reader()), 3u);

    // Index 128 is the first word of the second texture, so its CRC no longer matches the
    // remembered one.
    vram[128] = 0x7777; // the second texture's VRAM changed meanwhile
    gpu_hd_textures_restage();
    // Only (64, 0) is left: (128, 0) fails its check against VRAM, and (256, 0) was never on the
    // list.
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(crc_reader()), 1u);
    EXPECT_EQ(g_hd_session.session->restage.size(), 2u) << "restage keeps its list";
    const int32_t box[4] = {0, 0, 15, 15};
    GpuHdTextureImage image;
    ASSERT_EQ(acquire(kPage64Direct, box, image), 1);
    gpu_hd_textures_release_image(&image);

    // a reload of the same folder carries tracking and the list over
    ASSERT_EQ(gpu_hd_textures_reload(error, sizeof error), 1) << error;
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(crc_reader()), 1u);
    EXPECT_EQ(g_hd_session.session->restage.size(), 2u);
}

TEST_F(Replace, RestageListKeepsTheNewestWithinItsLimits)
{
    fill(0, 0, 1024, 512, 1);
    const std::string pack = crc_pack("b-texture-replacements", 0, 0, 4, 4, solid(64, 64, 1, 1, 1));
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    HdTexturePack& p = *crc_reader();
    // Enters the rectangle's CRC as a key before uploading it, since uploads without a replacement
    // do not get onto the list.
    auto replaceable = [&](int x, int y, int w, int h) {
        const uint32_t crc = crc_of(x, y, w, h);
        p.entries[(uint64_t)crc << 32] = HdTextureEntryRecord{crc, 0, "/none.png", "", false};
        p.texture_hashes.insert(crc);
        upload(x, y, w, h);
    };
    // 64 rectangles fit side by side, so number 256 starts a fifth row. With room for 256 records,
    // the first one at x 0 leaves and the one at x 16 becomes the oldest.
    for (int i = 0; i < 257; i++)
        replaceable((i % 64) * 16, (i / 64) * 4, 16, 4);
    auto& list = g_hd_session.session->restage;
    ASSERT_EQ(list.size(), 256u);
    EXPECT_EQ(list.front().x, 16) << "the oldest went";
    // The 256 small records hold 64 words each, 16,384 in all. Together with 409,600 that is at
    // most 425,984, under the limit of 524,288 checked below, so small records remain beside the
    // large one.
    replaceable(0, 100, 1024, 400); // 409,600 words: older records drop until the sum fits
    uint64_t words = 0;
    for (const auto& r : list)
        words += (uint64_t)r.width * r.height;
    EXPECT_LE(words, 0x80000u);
    EXPECT_EQ(list.back().height, 400);
    EXPECT_GT(list.size(), 1u);
    // 1024 * 511 is 523,264 words, which fits alone but not with the 409,600 before it. Records
    // leave oldest first, so the small ones go before the 400-row one and nothing else remains.
    replaceable(0, 0, 1024, 511); // larger than the rest together: kept alone
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].height, 511);
}

TEST_F(Replace, SlotRecordRestoresTrackingOnlyForTheSamePackAndVram)
{
    // Fills the table of state functions, through which the test saves and loads the record as a
    // save slot would.
    textures_install();
    const PsxStateNeighbours* row = g_psx_state_nb;
    fill(64, 0, 16, 16, 0x1000);
    const std::string pack = crc_pack("c-texture-replacements", 64, 0, 16, 16, solid(64, 64, 0, 0, 255));
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    upload(64, 0, 16, 16);
    uint8_t* blob = nullptr;
    size_t size = 0;
    ASSERT_EQ(row->hd_residency_save(&blob, &size), 1);
    ASSERT_GT(size, 16u);
    // The saved block belongs to the caller and is released with free; the guard does that even
    // when an assertion ends the test early.
    std::unique_ptr<uint8_t, decltype(&free)> keep(blob, free);
    EXPECT_EQ(std::string((const char*)blob, 4), "PHDR");

    // as after loading the slot into a fresh session: VRAM as saved
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    gpu_hd_textures_reset_tracking();
    const int32_t box[4] = {0, 0, 15, 15};
    GpuHdTextureImage image;
    // Proves that the reset forgot the upload, so the success further down can only come from the
    // loaded record.
    EXPECT_EQ(gpu_hd_textures_acquire_draw(kPage64Direct, 0, 0, box, 0, 0, &image), 0);
    ASSERT_EQ(row->hd_residency_load(blob, size), 1);
    ASSERT_EQ(acquire(kPage64Direct, box, image), 1) << "replacements apply again without a new upload";
    gpu_hd_textures_release_image(&image);

    // refused: VRAM changed since, or another pack; tracking stays as it was
    gpu_hd_textures_reset_tracking();
    // Index 200000 is row 195, column 320, far from the texture at (64, 0). One changed bit there
    // is enough for a refusal, so the record is tied to more of VRAM than its own uploads.
    vram[200000] ^= 1;
    EXPECT_EQ(row->hd_residency_load(blob, size), 0);
    // The second flip puts the word back.
    vram[200000] ^= 1;
    fill(512, 0, 4, 4, 0x3000);
    const std::string other = crc_pack("d-texture-replacements", 512, 0, 4, 4, solid(64, 64, 1, 2, 3));
    ASSERT_EQ(gpu_hd_textures_configure(other.c_str(), 1, 0, error, sizeof error), 1) << error;
    upload(512, 0, 4, 4);
    EXPECT_EQ(row->hd_residency_load(blob, size), 0);
    // The one upload left is the one just made at (512, 0); the refused record neither removed it
    // nor added its own.
    EXPECT_EQ(hd_texture_pack_tracking_upload_count(crc_reader()), 1u);
}

// Two hash-named 8 x 16 parts side by side over a 15-bit page, a red one
// and a blue one at twice the size.
class Compose : public Replace {
protected:
    std::string pack;
    void SetUp() override
    {
        // The base SetUp hands over the VRAM array first. The fills must then come before part(),
        // which names each file by the words it finds there.
        Replace::SetUp();
        pack = (tmp.path() / "pack").string();
        fs::create_directories(fs::path(pack) / "replacements");
        fill(64, 0, 8, 16, 0x0100);
        fill(72, 0, 8, 16, 0x0200);
        fill(960, 0, 32, 4, 0x0300);
        part(64, 8, 16, solid(16, 32, 255, 0, 0));
        part(72, 8, 16, solid(16, 32, 0, 0, 255));
    }
    // Writes the replacement for a 15-bit rectangle on row 0 at twice its size, so px must hold 2w
    // x 2h pixels. Both widths in the key are w because a word is one texel.
    void part(int x, int w, int h, const std::vector<uint8_t>& px)
    {
        DuckTextureKey key;
        key.texture_hash = duck_texture_hash_rect(vram.data(), vram.size(), (uint16_t)x, 0, (uint16_t)w, (uint16_t)h);
        key.source_width = key.width = (uint16_t)w;
        key.source_height = key.height = (uint16_t)h;
        key.kind = DUCK_KIND_TEXUPLOAD;
        key.format = DUCK_FORMAT_C16;
        duck_texture::write_dump_png(fs::path(pack) / "replacements" / (duck_texture::stem(key) + ".png"),
                                                 px.data(), 2 * w, 2 * h);
    }
    // Steps by the image's own stride, which need not be the width times 4.
    const uint8_t* pixel(const GpuHdTextureImage& im, int x, int y) { return im.pixels + y * im.stride + x * 4; }
};

TEST_F(Compose, PartsArePaintedOverTheDrawsOwnTexels)
{
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    upload(64, 0, 8, 16);
    upload(72, 0, 8, 16);
    // texels 16..19 of the draw lie beyond both parts: the base shows
    vram[80] = 0x7FFF;
    vram[81] = 0x8000;
    vram[82] = 0x0000;
    vram[83] = 0x001F;
    // 20 x 1 texels: 0 to 7 lie in the red part, 8 to 15 in the blue one, and 16 to 19 in neither.
    // At twice the size the result is 40 x 2 pixels.
    const int32_t box[4] = {0, 0, 19, 0};
    GpuHdTextureImage image;
    ASSERT_EQ(acquire(kPage64Direct, box, image), 1);
    EXPECT_EQ(image.kind, 4);
    // A composed image has the top bit of its key set.
    EXPECT_NE(image.key >> 63, 0u);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.extent_u, 20);
    EXPECT_EQ(image.extent_v, 1);
    struct Px {
        int x;
        std::vector<uint8_t> rgba;
    };
    // Pixel x shows texel x / 2. Pixel 32 is texel 16, 0x7FFF, white; 34 is 0x8000, black with
    // alpha 128; 36 is 0x0000, fully transparent; 38 is 0x001F, red.
    const Px expect[] = {
        {0, {255, 0, 0, 255}},  {15, {255, 0, 0, 255}},   {16, {0, 0, 255, 255}}, {31, {0, 0, 255, 255}},
        {32, {255, 255, 255, 255}}, {34, {0, 0, 0, 128}}, {36, {0, 0, 0, 0}},     {38, {255, 0, 0, 255}},
    };
    for (const Px& p : expect)
        EXPECT_EQ(std::vector<uint8_t>(pixel(image, p.x, 1), pixel(image, p.x, 1) + 4), p.rgba) << "pixel " << p.x;
    const uint64_t key = image.key;
    gpu_hd_textures_release_image(&image);

    // found again by its full key, no decode asked
    ASSERT_EQ(gpu_hd_textures_acquire_draw(kPage64Direct, 0, 0, box, 0, 0, &image), 1);
    EXPECT_EQ(image.key, key);
    GpuHdTextureDiag d;
    gpu_hd_textures_get_diag(&d);
    // The first draw built the image once, even if it had to be asked for several times, and the
    // repeated draw was a hit. The 80 pixels are 40 x 2.
    EXPECT_EQ(d.composition_builds, 1u);
    EXPECT_EQ(d.composition_hits, 1u);
    EXPECT_EQ(d.composition_pixels, 80u);

    // the held image outlives a reset that empties the cache
    gpu_hd_textures_reset_tracking();
    EXPECT_TRUE(g_hd_session.session->compositions.empty());
    // The pixels are read after the cache was emptied, so a held image must keep its own share of
    // them until it is released.
    EXPECT_EQ(pixel(image, 0, 0)[0], 255);
    gpu_hd_textures_release_image(&image);
}

TEST_F(Compose, FourBitPageAtTheRightEdgeComposesUpToTheLastColumn)
{
    // a 4-bit texture of 32 x 4 words at x 960, its palette at (0, 480)
    for (int i = 0; i < 16; i++)
        vram[480 * 1024 + i] = (uint16_t)(0x0400 + i);
    // Taken after the palette is written, as the hash becomes part of the file name.
    const uint64_t palette = duck_texture_hash_words_le(&vram[480 * 1024], 16);
    DuckTextureKey key;
    key.texture_hash = duck_texture_hash_rect(vram.data(), vram.size(), 960, 0, 32, 4);
    key.palette_hash = palette;
    key.palette_max = 15;
    // The source width counts VRAM words and the width counts texels: at 4 bits a word holds four,
    // so 32 words are 128 texels.
    key.source_width = 32;
    key.source_height = 4;
    key.width = 128;
    key.height = 4;
    key.kind = DUCK_KIND_TEXUPLOAD;
    key.format = DUCK_FORMAT_P4;
    const std::vector<uint8_t> green = solid(256, 8, 0, 255, 0);
    duck_texture::write_dump_png(fs::path(pack) / "replacements" / (duck_texture::stem(key) + ".png"), green.data(),
                                 256, 8);
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    upload(960, 0, 32, 4);
    // The lowest four bits are the leftmost texel, so 0x0001 gives entry 1 to texel 252. Column
    // 1023 is the page's last word, as 960 + 64 = 1024.
    vram[1023] = 0x0001; // texels 252..255 of row 0: palette entries 1, 0, 0, 0
    const uint16_t texpage = 15; // page x 960, 4-bit
    const int32_t box[4] = {0, 0, 255, 3};
    GpuHdTextureImage image;
    int got = 0;
    // Repeats the loop of acquire() because this draw needs its palette read from (0, 480).
    for (int i = 0; i < 400 && !got; i++)
        if (!(got = gpu_hd_textures_acquire_draw(texpage, 0, 480, box, 0, 0, &image)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(got, 1);
    EXPECT_EQ(image.kind, 4);
    // The whole 256-texel page width at twice the size, although the part covers only the left 128
    // texels.
    ASSERT_EQ(image.width, 512);
    EXPECT_EQ(std::vector<uint8_t>(pixel(image, 0, 0), pixel(image, 0, 0) + 4), std::vector<uint8_t>({0, 255, 0, 255}));
    // texel 252 (pixel 504) is the base: palette entry 1, 0x0401
    EXPECT_EQ(std::vector<uint8_t>(pixel(image, 504, 0), pixel(image, 504, 0) + 4),
              std::vector<uint8_t>({8, 0, 8, 255}));
    gpu_hd_textures_release_image(&image);
}

TEST_F(Compose, CacheDropsTheLeastRecentlyUsed)
{
    ASSERT_EQ(gpu_hd_textures_configure(pack.c_str(), 1, 0, error, sizeof error), 1) << error;
    HdTextureSession& s = *g_hd_session.session;
    for (uint64_t i = 0; i < kHdCompositionsMax; i++) {
        auto c = std::make_shared<HdComposition>();
        c->key = {i};
        // Entry 7 gets the lowest use stamp though it is not the first in the list, so dropping by
        // position would fail the test.
        c->last_use = i == 7 ? 0 : i + 100;
        c->rgba.resize(4);
        s.compositions.push_back(c);
        // The byte total is kept beside the list, so whoever adds an entry has to add its size as
        // well.
        s.composition_bytes += 4;
    }
    // The list is full by count, so room for one more means dropping exactly one. The call makes
    // space but does not add the new entry.
    hd_compositions_make_room(s, 4);
    ASSERT_EQ(s.compositions.size(), kHdCompositionsMax - 1);
    EXPECT_EQ(hd_find_composition(s, {7}, 0), nullptr) << "the least recently used went";
    EXPECT_NE(hd_find_composition(s, {0}, 0), nullptr);
    // bytes: a large one evicts until it fits
    hd_compositions_make_room(s, kHdCompositionBytesMax - 8);
    EXPECT_EQ(s.compositions.size(), 2u);
    EXPECT_EQ(s.composition_bytes, 8u);
}

} // namespace
