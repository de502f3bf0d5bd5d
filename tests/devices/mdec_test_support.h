// Motion decoder tests: a fresh decoder per test, word streams built from
// halfwords, and the hand-computed tables and macroblock the decode tests
// check against.
//
// The scale table keeps only S[0][k] = 2048 and S[1][k] = +2048 for even k,
// -2048 for odd k, so each output is a short sum:
//   pass 1: T[k][r] = (4096 * (X[r][0] + X[r][1] * sgn(k)) + 0x8000) >> 16
//   pass 2: Out[q][k] = (2048 * (T[q][0] + T[q][1] * sgn(k)) + 0x4000) >> 15
// The luminance table has Q[0] = 1 and Q[1] = Q[2] = 8, the colour table 1s.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "devices/mdec.h"
#include "devices/mdec_internal.h"
#include "psx_guest_clock.h"

namespace mdec_test {

constexpr uint32_t kData = 0x1F801820u;
constexpr uint32_t kCtrl = 0x1F801824u;
constexpr uint16_t kEnd = 0xFE00u;

constexpr uint32_t kDecode = 1u << 29;
constexpr uint32_t kSetQuant = 2u << 29;
constexpr uint32_t kSetScale = 3u << 29;
constexpr uint32_t kDepth4 = 0u << 27, kDepth8 = 1u << 27, kDepth24 = 2u << 27, kDepth15 = 3u << 27;
constexpr uint32_t kSigned = 1u << 26, kBit15 = 1u << 25;

// Halfwords into words, low halfword first; an odd count is padded with an
// end code.
inline std::vector<uint32_t> words_of(std::vector<uint16_t> h)
{
    if (h.size() % 2) h.push_back(kEnd);
    std::vector<uint32_t> w;
    for (size_t i = 0; i < h.size(); i += 2) w.push_back(h[i] | (uint32_t)h[i + 1] << 16);
    return w;
}

inline void send(const std::vector<uint32_t>& words)
{
    for (uint32_t w : words) mdec_write(kData, w);
}

// Command 2 with both tables, then command 3, as described above.
inline std::vector<uint32_t> table_uploads()
{
    std::vector<uint8_t> q(128, 1);
    q[1] = q[2] = 8;
    std::vector<uint16_t> h;
    for (int i = 0; i < 128; i += 2) h.push_back((uint16_t)(q[i] | q[i + 1] << 8));
    std::vector<uint32_t> w{kSetQuant | 1u};
    for (uint32_t x : words_of(h)) w.push_back(x);
    std::vector<uint16_t> u(64, 0);
    for (int k = 0; k < 8; ++k) {
        u[k] = 0x4000;
        u[8 + k] = (k % 2) ? 0xC000 : 0x4000;
    }
    w.push_back(kSetScale);
    for (uint32_t x : words_of(u)) w.push_back(x);
    return w;
}

// One macroblock:
//   Cr DC e=160:   X00 = 2552,  T = 160,  Cr = 10
//   Cb DC e=-96:   X00 = -1528, T = -95,  Cb = -6
//   Y1 DC q=1 e=480 (X00 = 7672) and zigzag 2 e=160 (X[0][1] = 2552):
//                  rows alternate T = 639 / 320, so even rows Y = 40, odd rows Y = 20
//   Y2 DC e=0 -> 0;  Y3 DC e=-160 -> T = -159, Y = -10;  Y4 DC e=511 -> T = 511, Y = 32
// plus one end code of padding, which starts a macroblock that ends after Cr.
inline std::vector<uint16_t> macroblock_halfwords()
{
    return {0x00A0, kEnd, 0x03A0, kEnd, 0x05E0, 0x04A0, kEnd, 0x0000, kEnd, 0x0360, kEnd, 0x01FF, kEnd, kEnd};
}

// Chroma terms for Cr = 10, Cb = -6: R + 14, G - 5, B - 11.
struct Rgb {
    uint8_t r, g, b;
};
// Unsigned bytes for Y = 40, 20 (Y1 even, odd rows), 0 (Y2), -10 (Y3), 32 (Y4).
constexpr Rgb kY1Even{182, 163, 157}, kY1Odd{162, 143, 137}, kY2{142, 123, 117}, kY3{132, 113, 107},
    kY4{174, 155, 149};
// The same as 15-bit pixels: (u + 4) >> 3 per channel.
constexpr uint16_t kP1Even = 0x5297, kP1Odd = 0x4654, kP2 = 0x3DF2, kP3 = 0x35D1, kP4 = 0x4E76;

inline Rgb expected_rgb(int i, int j)
{
    if (i < 8) return j < 8 ? (i % 2 ? kY1Odd : kY1Even) : kY2;
    return j < 8 ? kY3 : kY4;
}
inline uint16_t expected_15(int i, int j)
{
    if (i < 8) return j < 8 ? (i % 2 ? kP1Odd : kP1Even) : kP2;
    return j < 8 ? kP3 : kP4;
}

// One monochrome block: DC q=1 e=480 and zigzag 1 e=160 (X[1][0] = 2552),
// then a zero coefficient so it ends on a word boundary: T[q] = (480, 160),
// so even columns are 40 and odd columns 20 in every row.
inline std::vector<uint16_t> mono_block_halfwords() { return {0x05E0, 0x00A0, 0x0000, kEnd}; }

inline std::vector<uint8_t> drain()
{
    std::vector<uint8_t> out;
    while (mdec_dma_read_ready()) {
        const uint32_t w = mdec_read(kData);
        for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(w >> (8 * i)));
    }
    return out;
}

inline std::vector<uint8_t> snapshot()
{
    std::vector<uint8_t> s(mdec_snapshot_bytes());
    mdec_snapshot_write(s.data());
    return s;
}

class MdecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        psx_cycle_count = 0;
        mdec_init();
    }
    void TearDown() override { psx_cycle_count = 0; }
};

} // namespace mdec_test
