// Makes up data with a chosen CRC-32: the last four bytes of a buffer are
// set so that the whole buffer's CRC-32 is the wanted value. Lets tests
// stand in for files known only by size and CRC-32 without holding them.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/crc32.h"

namespace psxtest {

// Overwrites the last four bytes of `data` (at least four long) so that
// crc32_compute(data) == want.
inline void force_crc32(std::vector<uint8_t>& data, uint32_t want)
{
    const size_t n = data.size() - 4;
    const uint32_t state = crc32_update(0xFFFFFFFFu, data.data(), n);
    auto tail_crc = [&](uint32_t x) {
        const uint8_t b[4] = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
        return ~crc32_update(state, b, 4);
    };
    // the CRC is affine in the four tail bytes: solve col * x = want ^ base
    const uint32_t base = tail_crc(0);
    uint32_t col[32];
    for (int i = 0; i < 32; i++)
        col[i] = tail_crc(1u << i) ^ base;
    uint32_t rhs = want ^ base;
    uint64_t aug[32]; // row r: bit i = col[i] bit r, bit 32 the wanted bit
    for (int r = 0; r < 32; r++) {
        uint64_t row = 0;
        for (int i = 0; i < 32; i++)
            row |= uint64_t((col[i] >> r) & 1u) << i;
        aug[r] = row | (uint64_t((rhs >> r) & 1u) << 32);
    }
    int r = 0;
    int pivot_col[32];
    for (int c = 0; c < 32 && r < 32; c++) {
        int p = r;
        while (p < 32 && !((aug[p] >> c) & 1))
            p++;
        if (p == 32)
            continue;
        std::swap(aug[p], aug[r]);
        for (int k = 0; k < 32; k++)
            if (k != r && ((aug[k] >> c) & 1))
                aug[k] ^= aug[r];
        pivot_col[r] = c;
        r++;
    }
    uint32_t x = 0;
    for (int k = 0; k < r; k++)
        if ((aug[k] >> 32) & 1)
            x |= 1u << pivot_col[k];
    data[n] = uint8_t(x);
    data[n + 1] = uint8_t(x >> 8);
    data[n + 2] = uint8_t(x >> 16);
    data[n + 3] = uint8_t(x >> 24);
}

// A made-up 512 KiB image (a simple pattern from `seed`) with CRC-32 `want`.
inline std::vector<uint8_t> made_up_bios(uint32_t seed, uint32_t want)
{
    std::vector<uint8_t> data(524288);
    uint32_t v = seed * 2654435761u + 1;
    for (uint8_t& b : data) {
        v = v * 1103515245u + 12345u;
        b = uint8_t(v >> 16);
    }
    force_crc32(data, want);
    return data;
}

} // namespace psxtest
