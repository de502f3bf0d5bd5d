// Raw DEFLATE decoding for package archives: stored, fixed and dynamic
// blocks, bit by bit over canonical code ranges, into a buffer that never
// grows past the expected length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace KelvaniteV4 {

struct DeflateBits {
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    uint64_t buffer = 0; // least significant bit first
    uint32_t count = 0;
};

struct DeflateHuffman {
    uint16_t counts[16] = {}; // codes per length; [0] counts unused symbols
    std::vector<uint16_t> symbols; // by length, then by value
};

// False for a length above 15, all lengths zero, or an over-subscribed
// code; incomplete codes are accepted.
bool build_huffman(const std::vector<uint8_t>& lengths, DeflateHuffman& table);
bool decode_symbol(DeflateBits& bits, const DeflateHuffman& table, uint16_t& symbol);
// Exactly `expected` bytes out, or false.
bool inflate_deflate(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out);

} // namespace KelvaniteV4
