// Word-stream helpers of the GPU core tests: a fresh GPU per test, GP0/GP1
// word tables, and a VRAM hash.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <initializer_list>
#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_vram.h"

namespace gputest {

inline uint64_t vram_hash() {
    uint64_t h = 0x14650FB0739D0383ull;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(vram);
    for (size_t i = 0; i < sizeof vram; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

inline void gp0(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) gpu_write_gp0(w);
}
inline void gp0(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) gpu_write_gp0(w);
}
inline void gp1(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) gpu_write_gp1(w);
}

inline uint32_t xy(int x, int y) { return ((uint32_t)(y & 0xFFFF) << 16) | ((uint32_t)x & 0xFFFF); }
inline uint32_t vtx(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

// A deterministic background so blending and texturing have something to show.
inline void fill_pattern() {
    for (int y = 0; y < PSX_VRAM_HEIGHT; ++y)
        for (int x = 0; x < PSX_VRAM_WIDTH; ++x)
            vram[y * PSX_VRAM_WIDTH + x] = (uint16_t)((x * 7 + y * 13) ^ (x >> 3) ^ (y << 5)) & 0x7FFF;
}

class GpuCoreTest : public ::testing::Test {
protected:
    void SetUp() override { gpu_init(); }
};

}  // namespace gputest
