// Motion decoder tests: a fresh decoder per test, word streams built from
// halfwords, and the hand-computed tables and macroblock the decode tests
// check against.
//
// The scale table keeps only S[0][k] = 2048 and S[1][k] = +2048 for even k,
// -2048 for odd k (uploaded as 0x4000 and 0xC000, stored divided by 8).
// Both passes keep their products whole, so output row q, column k is one
// sum rounded half up once:
//   Out[q][k] = 2048^2 * (X00 + X01 sgn(q) + X10 sgn(k) + X11 sgn(q) sgn(k))
//   pixel = floor((Out + 2^25) / 2^26) = floor((X00 + ... + 8) / 16)
// The luminance table has Q[0] = 1 and Q[1] = Q[2] = 8, the colour table 1s.
// An AC value is (e * Q[k] * scale + 4) / 8 truncated toward zero; a block
// whose scale (the DC word's top bits) is 0 takes 2e for every value.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "devices/mdec/mdec.h"
#include "devices/mdec/mdec_internal.h"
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

// One macroblock, each value on a rounding edge:
//   Cr DC scale 0 e=164: X00 = 328, 20.5 -> Cr = 21
//   Cb DC scale 0 e=-92: X00 = -184, -11.5 -> Cb = -11 (half up)
//   Y1 DC scale 1 e=488, zigzag 2 e=-161: X01 = (-1288 + 4) / 8 = -160 (not
//      -161), so even rows (488 - 160) / 16 = 20.5 -> 21, odd rows 40.5 -> 41
//   Y2 DC 0 -> 0;  Y3 DC scale 0 e=-160 -> -20;  Y4 DC scale 0 e=511 -> 63.875 -> 64
// plus one end code of padding, which starts a macroblock that ends after Cr.
inline std::vector<uint16_t> macroblock_halfwords()
{
    return {0x00A4, kEnd, 0x03A4, kEnd, 0x05E8, 0x075F, kEnd, 0x0000, kEnd, 0x0360, kEnd, 0x01FF, kEnd, kEnd};
}

// Chroma terms for Cr = 21, Cb = -11:
//   R: (21 * 359 + 128) >> 8 = 7667 >> 8 = 29
//   G: ((968 & ~31) + (-3843 & ~7) + 128) >> 8 = (960 - 3848 + 128) >> 8 = -11
//   B: (-11 * 454 + 128) >> 8 = -4866 >> 8 = -20
struct Rgb {
    uint8_t r, g, b;
};
// Unsigned bytes for Y = 21, 41 (Y1 even, odd rows), 0 (Y2), -20 (Y3), 64 (Y4).
constexpr Rgb kY1Even{178, 138, 129}, kY1Odd{198, 158, 149}, kY2{157, 117, 108}, kY3{137, 97, 88},
    kY4{221, 181, 172};
// The same as 15-bit pixels: (u + 4) >> 3 per channel; 108 and 172 sit on
// the half step and round up (14, 22).
constexpr uint16_t kP1Even = 0x4236, kP1Odd = 0x4E99, kP2 = 0x39F4, kP3 = 0x2D91, kP4 = 0x5AFC;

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

// One monochrome block, scale 1: DC e=269; zigzag 1 e=291 (X10 = 291, the
// columns); zigzag 2 e=-6 (X01 = (-48 + 4) / 8 = -5, the rows); zigzag 4
// (linear 9) e=-29 (X11 = (-29 + 4) / 8 = -3); a zero value so it ends on a
// word boundary. Even rows: 35 (552 / 16 = 34.5 rounds up), -1 (-24 / 16 =
// -1.5 rounds up); odd rows: 36 (568 / 16 = 35.5), -1 (-20 / 16).
inline std::vector<uint16_t> mono_block_halfwords() { return {0x050D, 0x0123, 0x03FA, 0x07E3, 0x0000, kEnd}; }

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
