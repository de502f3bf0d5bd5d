// HD movie frames: a pack of 2000 source frames with 32 x 24 signatures
// (legacy form, so every frame is a candidate) against a 640 x 480 picture:
// the cost of a search pass that finds nothing and of a tracking pass on a
// match; then 28 JPEG frames of 1280 x 960 decoded ahead by the six
// decoders, in frames a second. The pack lives in a scratch folder that is
// removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <stb_image_write.h>

#include "config/psx_switches.h"
#include "devices/fmv_hd/fmv_hd.h"
#include "devices/fmv_hd/fmv_hd_internal.h"

namespace fs = std::filesystem;

namespace {

// The picture is exactly 20 times the signature each way: 32 * 20 = 640 and 24 * 20 = 480.
// picture() relies on this to fill every pixel, so change these sizes together with its cell size.
constexpr uint32_t kFrames = 2000, kSigW = 32, kSigH = 24;
constexpr int kW = 640, kH = 480, kHdW = 1280, kHdH = 960;

// Fixed start value, so the noise picture is the same in every run. The arithmetic wraps modulo
// 2^32.
uint32_t s_x = 7;
uint32_t rnd() { return s_x = s_x * 1664525u + 1013904223u; }

// Appends v low byte first, whatever the host's byte order: 2000 (0x7D0) becomes D0 07 00 00.
void put(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}

// A picture of flat 20 x 20 cells, and its signature (cells line up).
std::vector<uint32_t> picture(uint32_t seed, std::vector<uint8_t>* sig)
{
    std::vector<uint32_t> px((size_t)kW * kH);
    sig->clear();
    uint32_t x = seed;
    for (uint32_t r = 0; r < kSigH; ++r)
        for (uint32_t c = 0; c < kSigW; ++c) {
            x = x * 1103515245u + 12345u;
            // Takes bits 16 to 23 because the low bits of such a generator repeat after short
            // periods. As the cell is one flat grey, its mean is exactly g, the byte stored in the
            // signature.
            const uint32_t g = (x >> 16) & 0xFF;
            sig->push_back((uint8_t)g);
            for (int y = 0; y < 20; ++y)
                for (int i = 0; i < 20; ++i) px[(size_t)(r * 20 + y) * kW + c * 20 + i] = g << 16 | g << 8 | g;
        }
    return px;
}

double us_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

int ready_slots()
{
    // The decoder threads change slot states while the bench polls, so the count is taken under
    // the ring's lock.
    std::lock_guard<std::mutex> g(fmvhd::s_lock);
    int n = 0;
    for (const fmvhd::Slot& s : fmvhd::s_ring) n += s.state == fmvhd::kReady;
    return n;
}

} // namespace

int main()
{
    const fs::path root = fs::temp_directory_path() / ("bench_fmv_hd." + std::to_string(rnd()));
    fs::create_directories(root / "movie" / "frames");
    std::vector<uint8_t> index(8);
    memcpy(index.data(), "FMVHD002", 8);
    for (uint32_t v : {kFrames, kSigW, kSigH, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) put(index, v);
    std::vector<uint8_t> sig, target_sig;
    std::vector<uint32_t> target;
    for (uint32_t k = 0; k < kFrames; ++k) {
        std::vector<uint32_t> px = picture(k + 1, &sig);
        // Frame 1000 is kept as the picture to look up later; the JPEG files written below start
        // at the same number.
        if (k == 1000) {
            target = px;
            target_sig = sig;
        }
        index.insert(index.end(), sig.begin(), sig.end());
    }
    // The temporary stream closes at the end of the statement, so the index is completely written
    // before the first lookup loads it. The signatures alone take 2000 * 32 * 24 = 1,536,000
    // bytes.
    std::ofstream(root / "movie" / "index.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(index.data()), (std::streamsize)index.size());
    std::ofstream(root / "liste.txt") << "movie\n";
    std::vector<uint8_t> rgb((size_t)kHdW * kHdH * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (uint8_t)((i * 7) ^ (i >> 11));
    for (int n = 1000; n < 1028; ++n) {
        char name[32];
        snprintf(name, sizeof name, "%06d.jpg", n);
        stbi_write_jpg((root / "movie" / "frames" / name).c_str(), kHdW, kHdH, 3, rgb.data(), 90);
    }
    // Both switches must be set before the first lookup, which loads the pack.
    psx_switch_set(PSX_SW_FMV_HD_DIR, root.c_str());
    psx_switch_set(PSX_SW_FMV_HD_LEGACY, "1");

    std::vector<uint32_t> noise((size_t)kW * kH);
    // Random pixels in place of flat cells, so that no stored frame matches and the search runs to
    // its end.
    for (uint32_t& p : noise) p = rnd() & 0xFFFFFF;
    FmvHdTimeline tl{};
    tl.decode_serial = 1;
    FmvHdFrame f{};
    gpu_fmv_hd_lookup(noise.data(), kW, kH, 0, &tl, &f); // loads the pack
    double search = 1e30;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        gpu_fmv_hd_lookup(noise.data(), kW, kH, 0, &tl, &f);
        search = std::min(search, us_since(t0));
    }
    std::printf("fmv_hd_search_pass_2000_frames %.0f us\n", search);

    // The clock starts before the matching lookup, so the decode figure includes that one search.
    const auto d0 = std::chrono::steady_clock::now();
    gpu_fmv_hd_lookup(target.data(), kW, kH, 0, &tl, &f); // matches frame 1000, queues 28 frames
    while (ready_slots() < 28 && us_since(d0) < 60e6) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait polls every millisecond and gives up after 60 s. If 28 slots are ready after
    // 500,000 us, the line below prints 56 frames/s.
    const double fill = us_since(d0);
    std::printf("fmv_hd_decode_1280x960_jpeg %.0f frames/s\n", 28 / (fill / 1e6));

    double track = 1e30;
    int shown = 0;
    for (int i = 0; i < 20; ++i) {
        // Guest clock and frame count advance together before each pass, outside the timed part,
        // so each lookup is for a new presented frame.
        tl.guest_cycle += 564480;
        tl.presented_frames += 1;
        const auto t0 = std::chrono::steady_clock::now();
        shown += gpu_fmv_hd_lookup(target.data(), kW, kH, 0, &tl, &f);
        track = std::min(track, us_since(t0));
    }
    std::printf("fmv_hd_tracking_pass %.0f us\n", track);
    uint64_t frames = 0, queries = 0, misses = 0;
    gpu_fmv_hd_stats(&frames, &queries, &misses);
    std::printf("fmv_hd_lookups %llu queries\n", (unsigned long long)queries);
    // Shut the player down before its pack folder is deleted.
    gpu_fmv_hd_shutdown();
    std::error_code ec;
    fs::remove_all(root, ec);
    // Succeeds only if the returns of the 20 tracking passes add up to 20, so a lost match fails
    // the bench.
    return shown == 20 ? 0 : 1;
}
