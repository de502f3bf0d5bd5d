// A scene for the tracking, dumping and matching tests: a 1024 x 512 VRAM
// array and a hash-named pack opened in a scratch folder with a given
// config.yaml and replacement names, plus helpers that write VRAM the way
// the GPU would and tell the pack about it.
#pragma once
#include <stdint.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_match.h"
#include "textures/duck_texture_pack.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/duck_texture_tracking.h"
#include "textures/duck_texture_worker.h"

namespace psxtest {

namespace fs = std::filesystem;

struct DuckScene {
    TempDir dir{"duckscene"};
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512, 0);
    DuckTexturePack* pack = nullptr;

    explicit DuckScene(const std::string& config = "", std::initializer_list<std::string> names = {})
    {
        fs::create_directories(root() / "replacements");
        std::ofstream(root() / "config.yaml") << config;
        for (const std::string& n : names)
            std::ofstream(root() / "replacements" / n) << "x";
        open();
    }
    ~DuckScene() { duck_texture_pack_destroy(pack); }

    fs::path root() const { return dir.path() / "pack"; }
    fs::path dumps() const { return root() / "dumps"; }

    void open()
    {
        duck_texture_pack_destroy(pack);
        pack = nullptr;
        char error[256] = "";
        ASSERT_EQ(duck_texture_pack_create(root().string().c_str(), &pack, error, sizeof error), 1) << error;
    }

    duck_texture::Tracking& track() { return pack->track; }

    uint16_t& at(uint32_t x, uint32_t y) { return vram[(size_t)y * 1024 + x]; }

    // Fills a rectangle with words from f(x, y) and tracks it as a CPU upload.
    template <class F> int upload_fn(uint32_t x, uint32_t y, uint32_t w, uint32_t h, F f)
    {
        duck_texture_pack_invalidate(pack, x, y, w, h);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c)
                at(x + c, y + r) = f(c, r);
        return duck_texture_pack_track_upload(pack, x, y, w, h, vram.data(), vram.size());
    }
    int upload(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint16_t seed = 1)
    {
        return upload_fn(x, y, w, h, [&](uint32_t c, uint32_t r) { return (uint16_t)(seed * 31 + c * 7 + r * 131); });
    }

    HdTextureDrawQuery query(uint16_t page_x, uint16_t page_y, uint8_t depth, uint8_t u0, uint8_t v0, uint8_t u1,
                             uint8_t v1, uint16_t clut_x = 0, uint16_t clut_y = 0) const
    {
        HdTextureDrawQuery q;
        q.page_x = page_x;
        q.page_y = page_y;
        q.depth = depth;
        q.u_min = u0;
        q.v_min = v0;
        q.u_max = u1;
        q.v_max = v1;
        q.clut_x = clut_x;
        q.clut_y = clut_y;
        q.vram = vram.data();
        q.vram_words = vram.size();
        return q;
    }

    uint64_t rect_hash(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const
    {
        return duck_texture_hash_rect(vram.data(), vram.size(), (uint16_t)x, (uint16_t)y, (uint16_t)w,
                                      (uint16_t)h);
    }
    uint64_t words_hash(uint32_t x, uint32_t y, size_t n) const
    {
        return duck_texture_hash_words_le(vram.data() + (size_t)y * 1024 + x, n);
    }

    // Asks until the entry's image is ready or failed (the worker decodes).
    int decoded(uint64_t entry)
    {
        for (int i = 0; i < 2000; ++i) {
            const int r = duck_texture_pack_request_decode(pack, entry);
            if (r != 0)
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }
};

inline std::string name_of(const DuckTextureKey& key)
{
    char buf[192];
    EXPECT_EQ(duck_texture_format_name(&key, buf, sizeof buf), 1);
    return buf;
}

inline std::vector<std::string> files_in(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace psxtest

#include "textures/texture_dump_png.h"

namespace psxtest {

// A w x h RGBA picture whose pixels depend on seed, written as a PNG.
inline std::vector<uint8_t> write_image(const std::filesystem::path& p, uint32_t w, uint32_t h, uint8_t seed)
{
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (uint8_t)(seed * 37 + i * 11);
    duck_texture::write_dump_png(p, rgba.data(), w, h);
    return rgba;
}

// Names of distinct C16 textures, one per number.
inline std::string c16_name(uint64_t n)
{
    DuckTextureKey k;
    k.texture_hash = 0x1000 + n;
    k.source_width = 16;
    k.source_height = 16;
    k.width = 16;
    k.height = 16;
    k.format = DUCK_FORMAT_C16;
    return name_of(k) + ".png";
}

} // namespace psxtest
