// The decode cache of CRC-named packs with real PNGs in a scratch folder:
// the request cycle, the queue limit, files that fail, the budget with its
// least-recently-used eviction, and handles that outlive the pack.
#include "textures/hd_texture_decode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/crc32.h"
#include "hd_texture_fixture.h"
#include "support/temp_dir.h"
#include "textures/hd_texture_preload.h"
#include "textures/texture_dump_png.h"

namespace {

namespace fs = std::filesystem;

struct PackFiles {
    psxtest::TempDir dir{"hddecode"};
    HdTexturePack* pack = new HdTexturePack;
    ~PackFiles() { hd_texture_pack_destroy(pack); }

    // An entry (hash, 0) whose file is a w x h picture filled with seed.
    void image(uint32_t hash, uint32_t w, uint32_t h, uint8_t seed)
    {
        std::vector<uint8_t> rgba((size_t)w * h * 4, seed);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i + 3] = 255;
        const fs::path p = dir / (std::to_string(hash) + "-0.png");
        duck_texture::write_dump_png(p, rgba.data(), w, h);
        file(hash, p);
    }
    void bytes(uint32_t hash, const std::string& content)
    {
        const fs::path p = dir / (std::to_string(hash) + "-0.png");
        std::ofstream(p, std::ios::binary) << content;
        file(hash, p);
    }
    void file(uint32_t hash, const fs::path& p)
    {
        hdtest::add_entry(*pack, hash, 0);
        pack->entries[hd_texture::entry_key(hash, 0)].path = p.string();
    }
    // Requests until the answer is no longer pending.
    int settle(uint32_t hash)
    {
        for (int i = 0; i < 20000; ++i) {
            const int r = hd_texture_pack_request_decode(pack, hash, 0);
            if (r != 0)
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
};

// A PNG whose header claims w x h and that holds no pixel data.
std::string png_header_only(uint32_t w, uint32_t h)
{
    std::string s("\x89PNG\r\n\x1a\n", 8);
    uint8_t ihdr[17] = {'I', 'H', 'D', 'R', (uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w,
                        (uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h, 8, 6, 0, 0, 0};
    const uint32_t crc = crc32_compute(ihdr, sizeof ihdr);
    s += std::string("\0\0\0\x0d", 4);
    s.append(reinterpret_cast<const char*>(ihdr), sizeof ihdr);
    for (int b = 3; b >= 0; --b)
        s.push_back((char)(crc >> (8 * b)));
    return s;
}

TEST(HdTextureDecode, RequestThenAcquireOutlivingThePack)
{
    PackFiles f;
    f.image(1, 6, 3, 0x40);
    HdTexturePixels px;
    EXPECT_EQ(hd_texture_pack_acquire_decoded(f.pack, 1, 0, &px), 0); // nothing asked yet
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 1, 0), 0);
    ASSERT_EQ(f.settle(1), 1);
    ASSERT_EQ(hd_texture_pack_acquire_decoded(f.pack, 1, 0, &px), 1);
    EXPECT_EQ(px.width, 6u);
    EXPECT_EQ(px.height, 3u);
    EXPECT_EQ(px.stride, 24u);
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 2, 0), -1); // no entry
    hd_texture_pack_destroy(f.pack);
    f.pack = nullptr;
    // the pixels stay readable until the handle goes
    EXPECT_EQ(px.pixels[0], 0x40);
    EXPECT_EQ(px.pixels[17 * 4 + 3], 255);
    hd_texture_pixels_release(&px);
    EXPECT_EQ(px.pixels, nullptr);
    hd_texture_pixels_release(nullptr);
}

TEST(HdTextureDecode, FullQueueAnswersPendingWithoutAnItem)
{
    PackFiles f;
    f.image(1, 2, 2, 1);
    {
        std::lock_guard<std::mutex> lock(f.pack->decode.mutex);
        for (uint64_t k = 0; k < hd_texture::kDecodeQueueMax; ++k)
            f.pack->decode.queue.push_back(k); // keys with no item: the worker skips them
    }
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 1, 0), 0);
    std::lock_guard<std::mutex> lock(f.pack->decode.mutex);
    EXPECT_EQ(f.pack->decode.items.count(hd_texture::entry_key(1, 0)), 0u);
}

TEST(HdTextureDecode, BrokenFilesFailOnce)
{
    PackFiles f;
    f.bytes(1, "");
    f.bytes(2, "not an image at all");
    f.bytes(3, png_header_only(65535, 65535)); // refused from its header, nothing allocated
    f.bytes(4, png_header_only(4, 4)); // a header and no pixels
    f.image(5, 4, 4, 9);
    fs::resize_file(f.pack->entries[hd_texture::entry_key(5, 0)].path, (64u << 20) + 1); // sparse, above 64 MiB
    f.image(6, 2048, 2048, 3); // 16 MiB of pixels over a 10 MiB budget
    hd_texture_pack_set_decode_budget(f.pack, 10u << 20);
    for (uint32_t hash = 1; hash <= 6; ++hash) {
        SCOPED_TRACE(hash);
        EXPECT_EQ(f.settle(hash), -1);
        EXPECT_EQ(hd_texture_pack_request_decode(f.pack, hash, 0), -1);
        HdTexturePixels px;
        EXPECT_EQ(hd_texture_pack_acquire_decoded(f.pack, hash, 0, &px), -1);
    }
}

TEST(HdTextureDecode, BudgetEvictsTheLeastRecentlyUsed)
{
    PackFiles f;
    hd_texture_pack_set_decode_budget(f.pack, 10u << 20);
    for (uint32_t hash = 1; hash <= 3; ++hash)
        f.image(hash, 1024, 1024, (uint8_t)hash); // 4 MiB each
    ASSERT_EQ(f.settle(1), 1);
    ASSERT_EQ(f.settle(2), 1);
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 1, 0), 1); // 1 is now the more recent
    ASSERT_EQ(f.settle(3), 1);
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 1, 0), 1);
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 2, 0), 0); // evicted: queued again
    {
        std::lock_guard<std::mutex> lock(f.pack->decode.mutex);
        EXPECT_EQ(f.pack->decode.used, 8u << 20);
    }
    // a held handle keeps its pixels after the budget drops them
    HdTexturePixels px;
    ASSERT_EQ(hd_texture_pack_acquire_decoded(f.pack, 1, 0, &px), 1);
    hd_texture_pack_set_decode_budget(f.pack, 0);
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 1, 0), -1);
    EXPECT_EQ(px.pixels[4 * 1024 * 1024 - 4], 1);
    hd_texture_pixels_release(&px);
}

TEST(HdTexturePreload, CapsAndRepeatedCalls)
{
    PackFiles f;
    HdTexturePreloadReport r;
    EXPECT_EQ(hd_texture_pack_preload(f.pack, 0, 4, &r), 1); // nothing usable
    EXPECT_EQ(hd_texture_pack_preload(nullptr, 0, 4, &r), -1);
    f.image(1, 8, 8, 1);
    f.image(2, 16, 8, 2);
    f.bytes(3, "broken");
    hdtest::add_entry(*f.pack, 4, 0, true); // ambiguous: neither counted nor loaded
    ASSERT_EQ(hd_texture_pack_preload(f.pack, 0, 4, &r), 0);
    EXPECT_EQ(r.entries, 3u);
    EXPECT_EQ(r.preloaded, 0u);
    EXPECT_EQ(r.over_cap, 2u);
    EXPECT_EQ(r.on_demand, 1u);

    // one on-demand image first: preloading replaces it and takes it off the budget
    ASSERT_EQ(f.settle(1), 1);
    ASSERT_EQ(hd_texture_pack_preload(f.pack, 1024, 0, &r), 0);
    EXPECT_EQ(r.preloaded, 2u);
    EXPECT_EQ(r.over_cap, 0u);
    EXPECT_EQ(r.on_demand, 1u); // the broken file is left to the worker
    EXPECT_EQ(r.bytes, 768u);
    {
        std::lock_guard<std::mutex> lock(f.pack->decode.mutex);
        EXPECT_EQ(f.pack->decode.used, 0u);
    }
    ASSERT_EQ(hd_texture_pack_preload(f.pack, 1024, 4, &r), 0);
    EXPECT_EQ(r.preloaded, 2u);
    EXPECT_EQ(r.bytes, 768u);
    EXPECT_EQ(hd_texture_pack_preload(f.pack, 767, 4, &r), -1);
    EXPECT_EQ(r.preloaded, 2u);
    EXPECT_EQ(r.bytes, 768u);

    // pinned images survive a budget of 0
    hd_texture_pack_set_decode_budget(f.pack, 0);
    EXPECT_EQ(hd_texture_pack_request_decode(f.pack, 2, 0), 1);
    HdTexturePixels px;
    ASSERT_EQ(hd_texture_pack_acquire_decoded(f.pack, 2, 0, &px), 1);
    EXPECT_EQ(px.width, 16u);
    hd_texture_pixels_release(&px);
}

TEST(HdTexturePreload, EveryEntryWithinTheCap)
{
    PackFiles f;
    for (uint32_t hash = 1; hash <= 12; ++hash)
        f.image(hash, 4, 4, (uint8_t)hash); // 64 bytes each
    HdTexturePreloadReport r;
    EXPECT_EQ(hd_texture_pack_preload(f.pack, 64 * 12 - 1, 4, &r), 0);
    EXPECT_EQ(r.preloaded, 11u); // the shared reservation lets exactly 11 in
    EXPECT_EQ(r.over_cap, 1u);
    EXPECT_EQ(hd_texture_pack_preload(f.pack, 64 * 12, 4, &r), 1);
    EXPECT_EQ(r.preloaded, 12u);
    EXPECT_EQ(r.bytes, 64u * 12);
    EXPECT_EQ(hd_texture_pack_preload(f.pack, 64 * 12, 4, &r), 1); // nothing left to start
    EXPECT_EQ(r.bytes, 64u * 12);
}

} // namespace
