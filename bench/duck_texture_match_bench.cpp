// Microseconds per textured-draw match with a pack of 10,000 entries
// (texupload names, 500 of them for the uploaded textures, and texpage
// names over 64 page rectangles) and 500 tracked uploads of 4-bit
// textures: a draw answered from a full match cache (the last of its 256
// records), a draw searched afresh, and draws cycling over all 500
// textures (more than the cache holds, so each scans it and searches);
// and a GPU write that meets nothing tracked, which every draw costs.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_scratch.h"
#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_match.h"
#include "textures/duck_texture_pack.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/duck_texture_tracking.h"

namespace {

constexpr int kUploads = 500;
constexpr int kEntries = 10000;
constexpr int kPageRects = 64;

// Median over nine rounds of nanoseconds per call of f(i).
template <class F> double median_ns(uint32_t calls, F f)
{
    std::vector<double> rounds;
    for (int r = 0; r < 9; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < calls; ++i)
            f(i);
        const auto t1 = std::chrono::steady_clock::now();
        rounds.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / calls);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

} // namespace

int main()
{
    BenchScratch scratch("duckmatch");
    std::filesystem::create_directories(scratch.dir / "replacements");
    DuckTexturePack* pack = nullptr;
    char error[256];
    if (!duck_texture_pack_create(scratch.dir.string().c_str(), &pack, error, sizeof error)) {
        fprintf(stderr, "cannot open the pack: %s\n", error);
        return 1;
    }
    std::vector<uint16_t> vram(1024 * 512);
    for (size_t i = 0; i < vram.size(); ++i)
        vram[i] = (uint16_t)(i * 2654435761u >> 13);
    // the CLUTs are 64 distinct 16-word runs of row 500
    std::vector<HdTextureDrawQuery> draws;
    for (int i = 0; i < kUploads; ++i) {
        // 4 x 16 words (16 x 16 texels) each, in a grid over the top rows
        const uint32_t x = (uint32_t)(i % 250) * 4, y = (uint32_t)(i / 250) * 16;
        duck_texture_pack_invalidate(pack, x, y, 4, 16);
        duck_texture_pack_track_upload(pack, x, y, 4, 16, vram.data(), vram.size());
        HdTextureDrawQuery q;
        q.page_x = (uint16_t)(x / 64 * 64);
        q.page_y = 0;
        q.depth = 0;
        q.u_min = (uint8_t)((x % 64) * 4);
        q.u_max = (uint8_t)(q.u_min + 15);
        q.v_min = (uint8_t)y;
        q.v_max = (uint8_t)(y + 15);
        q.clut_x = (uint16_t)(i % 64 * 16);
        q.clut_y = 500;
        q.vram = vram.data();
        q.vram_words = vram.size();
        draws.push_back(q);
        DuckTextureKey k;
        k.texture_hash = duck_texture_hash_rect(vram.data(), vram.size(), (uint16_t)x, (uint16_t)y, 4, 16);
        k.palette_hash = duck_texture_hash_words_le(vram.data() + 500 * 1024 + q.clut_x, 16);
        k.source_width = 4;
        k.source_height = 16;
        k.width = 16;
        k.height = 16;
        k.format = DUCK_FORMAT_P4;
        k.palette_max = 15;
        duck_texture::add_entry(*pack, k, scratch.dir / "replacements" / ("u" + std::to_string(i) + ".png"));
    }
    for (int i = kUploads; i < kEntries; ++i) {
        DuckTextureKey k;
        k.texture_hash = 0x9E3779B97F4A7C15ull * (uint64_t)i;
        k.palette_hash = (uint64_t)i;
        k.source_width = 64;
        k.source_height = 256;
        k.format = DUCK_FORMAT_P4;
        k.palette_max = 15;
        if (i - kUploads < kPageRects * 10) { // ten hashes per page rectangle
            k.kind = DUCK_KIND_TEXPAGE;
            k.x = (uint16_t)(i % kPageRects % 16 * 16);
            k.y = (uint16_t)(i % kPageRects / 16 * 16);
        } else {
            k.x = (uint16_t)(i % 16 * 16);
            k.y = (uint16_t)(i % 15 * 16);
        }
        k.width = 16;
        k.height = 16;
        duck_texture::add_entry(*pack, k, scratch.dir / "replacements" / ("e" + std::to_string(i) + ".png"));
    }

    DuckTextureMatch parts[64];
    size_t n = 0;
    for (const HdTextureDrawQuery& q : draws)
        if (duck_texture_pack_match_parts(pack, &q, 0, parts, 64, &n) != 1) {
            fprintf(stderr, "an uploaded texture did not match: the bench measures the wrong path\n");
            return 1;
        }
    long found = 0; // keeps the results in use
    const double cached = median_ns(20000, [&](uint32_t) {
        found += duck_texture_pack_match_parts(pack, &draws[7], 0, parts, 64, &n) == 1;
    });
    const double fresh = median_ns(2000, [&](uint32_t i) {
        pack->track.match_cache.clear();
        found += duck_texture_pack_match_parts(pack, &draws[i % kUploads], 0, parts, 64, &n) == 1;
    });
    const double cycling = median_ns(5000, [&](uint32_t i) {
        found += duck_texture_pack_match_parts(pack, &draws[i % kUploads], 0, parts, 64, &n) == 1;
    });
    printf("duck_match_cached %.3f us\n", cached / 1000);
    printf("duck_match_uncached %.3f us\n", fresh / 1000);
    printf("duck_match_cycling_500 %.3f us\n", cycling / 1000);
    // a GPU write beside everything tracked, as most draws are: a scan that
    // changes nothing
    const uint64_t revision = duck_texture_pack_revision(pack);
    const double untouched = median_ns(20000, [&](uint32_t i) {
        duck_texture_pack_invalidate(pack, i % 512, 300 + i % 100, 64, 16);
    });
    if (found == 0 || duck_texture_pack_revision(pack) != revision)
        return 1;
    printf("duck_invalidate_untracked %.3f us\n", untouched / 1000);
    printf("duck_match_entries %zu entries\n", pack->entries.size());
    printf("duck_match_uploads %zu uploads\n", pack->track.uploads.size());
    duck_texture_pack_destroy(pack);
    return 0;
}
