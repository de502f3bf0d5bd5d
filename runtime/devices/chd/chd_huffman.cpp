// Bit reading and Huffman decoding for the compressed hunk map.
#include "devices/chd/chd_huffman.h"

#include <string.h>

void chd_bits_init(ChdBits* bits, const uint8_t* data, size_t size)
{
    bits->data = data;
    bits->size = size;
    bits->position = 0;
    bits->overflow = false;
}

// Gathers eight bytes into a 64-bit window, drops the bits already consumed and keeps the top
// `count`. At position 13 a count of 4 takes the last three bits of byte 1 and the first of byte
// 2.
uint32_t chd_bits_peek(const ChdBits* bits, int count)
{
    // A count of 0 would shift the 64-bit window by 64 below, which is undefined.
    if (count <= 0) return 0;
    uint64_t byte = bits->position >> 3;
    const int skip = int(bits->position & 7);
    uint64_t window = 0;  // the next 64 bits, zero past the end
    for (int i = 0; i < 8; ++i, ++byte) window = (window << 8) | (byte < bits->size ? bits->data[byte] : 0);
    return uint32_t((window << skip) >> (64 - count));
}

uint32_t chd_bits_read(ChdBits* bits, int count)
{
    uint32_t v = chd_bits_peek(bits, count);
    bits->position += uint64_t(count);
    // Stays set until the next init, so callers may do several reads and test once.
    if (bits->position > uint64_t(bits->size) * 8) bits->overflow = true;
    return v;
}

int chd_huffman_import_rle(ChdHuffman* huff, ChdBits* bits, int codes, int max_bits)
{
    if (codes < 1 || codes > CHD_HUFF_MAX_CODES || max_bits < 1 || max_bits > CHD_HUFF_MAX_BITS) return 0;
    huff->codes = codes;
    huff->max_bits = max_bits;
    memset(huff->lengths, 0, sizeof huff->lengths);

    // A length of 1 is escaped: 1 1 is a real 1, 1 n r is n repeated r + 3 times.
    const int field = max_bits >= 16 ? 5 : max_bits >= 8 ? 4 : 3;
    int node = 0;
    while (node < codes) {
        int len = int(chd_bits_read(bits, field));
        if (len != 1) {
            huff->lengths[node++] = uint8_t(len);
            continue;
        }
        len = int(chd_bits_read(bits, field));
        if (len == 1) {
            huff->lengths[node++] = 1;
            continue;
        }
        // With 4-bit fields, 1 0 5 stands for eight lengths of 0.
        int repeat = int(chd_bits_read(bits, field)) + 3;
        if (node + repeat > codes) return 0;
        while (repeat--) huff->lengths[node++] = uint8_t(len);
    }
    // Missing bits read as 0 and would pass for unused symbols.
    if (bits->overflow) return 0;

    // Canonical codes: the longest lengths take the lowest code values.
    uint32_t count[33] = {};
    for (int i = 0; i < codes; ++i) {
        // A longer length would make the shifts by max_bits - len negative.
        if (huff->lengths[i] > max_bits) return 0;
        ++count[huff->lengths[i]];
    }
    uint32_t start[33] = {};
    uint32_t next_start = 0;
    // Lengths 1, 2, 2 give start[2] = 0 and start[1] = 1: the codes 1, 00 and 01. An odd sum would
    // leave a code without its sibling.
    for (int len = 32; len > 0; --len) {
        const uint32_t sum = next_start + count[len];
        start[len] = next_start;
        if (len != 1 && (sum & 1)) return 0;
        next_start = sum >> 1;
    }
    // Codes of length 1 beyond the two that exist would overflow.
    if (count[1] + start[1] > 2) return 0;

    memset(huff->lookup, 0, sizeof(uint16_t) << max_bits);
    for (int i = 0; i < codes; ++i) {
        const int len = huff->lengths[i];
        if (!len) continue;
        const uint32_t code = start[len]++;
        // Every index that begins with the code gets its value: with max_bits 8, the 3-bit code 5
        // fills 160 to 191.
        const uint32_t first = code << (max_bits - len);
        const uint32_t span = 1u << (max_bits - len);
        const uint16_t value = uint16_t((i << 5) | len);
        for (uint32_t k = 0; k < span; ++k) huff->lookup[first + k] = value;
    }
    return 1;
}

int chd_huffman_decode(const ChdHuffman* huff, ChdBits* bits)
{
    const uint16_t v = huff->lookup[chd_bits_peek(bits, huff->max_bits)];
    if (!v) return -1;
    // Only the code's own length is consumed, although max_bits were peeked.
    chd_bits_read(bits, v & 31);
    return v >> 5;
}
