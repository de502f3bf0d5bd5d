// The bit reader and Huffman decoder of CHD's compressed hunk maps: bits are
// read most significant first; the code lengths arrive run-length coded and
// codes are assigned canonically, longest codes first.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct ChdBits {
    const uint8_t* data;
    size_t size;        // bytes
    uint64_t position;  // bits consumed
    bool overflow;      // a read went past the end (the missing bits read as 0)
};

void chd_bits_init(ChdBits* bits, const uint8_t* data, size_t size);
// Up to 32 bits.
uint32_t chd_bits_read(ChdBits* bits, int count);
uint32_t chd_bits_peek(const ChdBits* bits, int count);

#define CHD_HUFF_MAX_CODES 256
#define CHD_HUFF_MAX_BITS 16

struct ChdHuffman {
    int codes;
    int max_bits;
    uint8_t lengths[CHD_HUFF_MAX_CODES];
    // Indexed by the next max_bits bits: symbol << 5 | length, 0 = no code.
    uint16_t lookup[1u << CHD_HUFF_MAX_BITS];
};

// Reads a run-length coded table of code lengths for `codes` symbols of at
// most `max_bits` bits and builds the decoder; 1 on success, 0 when the
// table is damaged or does not form a prefix code.
int chd_huffman_import_rle(ChdHuffman* huff, ChdBits* bits, int codes, int max_bits);
// The next symbol, or -1 when the bits form no code.
int chd_huffman_decode(const ChdHuffman* huff, ChdBits* bits);
