// DEFLATE (RFC 1951) decoder of the archive installer.
#include "mods/mod_inflate.h"

namespace KelvaniteV4 {

namespace {

// Decodes a raw DEFLATE stream into exactly the expected number of bytes. inflate_deflate loops
// over the blocks and hands one DeflateBits reader to each helper, so every read goes on at the
// bit where the last one stopped. Dynamic blocks get their two tables from read_codes, fixed
// blocks use a pair built once, and inflate_block decodes both kinds through decode_symbol. The
// first false ends the whole decode, and `out` may then hold partial output.
const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Indexed by symbol - 257. Symbol 266 has base 13 and one extra bit, so it covers lengths 13 and
// 14.
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The last two entries only fill the table: inflate_block refuses distance symbols 30 and 31.
const uint16_t kDistanceBase[32] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129, 193,
                                    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0, 0};
const uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};

// Adds whole bytes above the bits already held. Requests in this file are at most 16 bits, so the
// buffer never holds more than 23.
bool need(DeflateBits& b, uint32_t n)
{
    while (b.count < n) {
        if (b.next == b.end) return false;
        b.buffer |= uint64_t(*b.next++) << b.count;
        b.count += 8;
    }
    return true;
}

bool take(DeflateBits& b, uint32_t n, uint32_t& value)
{
    // Asking for no bits succeeds even at the end of input, as symbols without extra bits require.
    if (n == 0) {
        value = 0;
        return true;
    }
    if (!need(b, n)) return false;
    value = uint32_t(b.buffer & ((uint64_t(1) << n) - 1));
    b.buffer >>= n;
    b.count -= n;
    return true;
}

bool read_codes(DeflateBits& b, DeflateHuffman& lit, DeflateHuffman& dist)
{
    uint32_t hlit, hdist, hclen;
    if (!take(b, 5, hlit) || !take(b, 5, hdist) || !take(b, 4, hclen)) return false;
    std::vector<uint8_t> cl(19, 0);
    // Lengths arrive in kOrder's order and those not sent stay 0, meaning unused. With hclen = 0
    // only symbols 16, 17, 18 and 0 get one.
    for (uint32_t i = 0; i < hclen + 4; i++) {
        uint32_t v;
        if (!take(b, 3, v)) return false;
        cl[kOrder[i]] = uint8_t(v);
    }
    DeflateHuffman clcode;
    if (!build_huffman(cl, clcode)) return false;
    // Literal and distance lengths form one sequence, at most 288 + 32 long, so a repeat may run
    // from the first set into the second. They are split only after the loop.
    const size_t total = size_t(hlit) + 257 + hdist + 1;
    std::vector<uint8_t> lengths;
    lengths.reserve(total);
    while (lengths.size() < total) {
        uint16_t sym;
        if (!decode_symbol(b, clcode, sym)) return false;
        if (sym < 16) {
            lengths.push_back(uint8_t(sym));
            continue;
        }
        uint32_t repeat, extra;
        uint8_t value = 0;
        // 16 repeats the previous length 3 to 6 times, so it cannot come first. 17 writes 3 to 10
        // zeros, and 18 writes 11 to 138.
        if (sym == 16) {
            if (lengths.empty() || !take(b, 2, extra)) return false;
            value = lengths.back();
            repeat = 3 + extra;
        } else if (sym == 17) {
            if (!take(b, 3, extra)) return false;
            repeat = 3 + extra;
        } else {
            if (!take(b, 7, extra)) return false;
            repeat = 11 + extra;
        }
        if (lengths.size() + repeat > total) return false;
        lengths.insert(lengths.end(), repeat, value);
    }
    const std::vector<uint8_t> lit_lengths(lengths.begin(), lengths.begin() + (hlit + 257));
    const std::vector<uint8_t> dist_lengths(lengths.begin() + (hlit + 257), lengths.end());
    return build_huffman(lit_lengths, lit) && build_huffman(dist_lengths, dist);
}

bool inflate_block(DeflateBits& b, const DeflateHuffman& lit, const DeflateHuffman& dist, size_t expected,
                   std::vector<uint8_t>& out)
{
    for (;;) {
        uint16_t sym;
        if (!decode_symbol(b, lit, sym)) return false;
        if (sym < 256) {
            if (out.size() >= expected) return false;
            out.push_back(uint8_t(sym));
            continue;
        }
        if (sym == 256) return true;
        // Symbols 286 and 287 exist in the fixed code but have no entry in the length tables.
        if (sym > 285) return false;
        uint32_t extra, dsym32;
        if (!take(b, kLengthExtra[sym - 257], extra)) return false;
        const size_t length = kLengthBase[sym - 257] + extra;
        uint16_t dsym;
        if (!decode_symbol(b, dist, dsym) || dsym > 29) return false;
        if (!take(b, kDistanceExtra[dsym], dsym32)) return false;
        const size_t distance = kDistanceBase[dsym] + dsym32;
        // A match may reach back only into bytes already produced. Every append is checked against
        // `expected`, so out.size() never exceeds it and the subtraction cannot wrap.
        if (distance > out.size() || length > expected - out.size()) return false;
        const size_t from = out.size() - distance;
        // Copies byte by byte because source and target may overlap: distance 1 with length 5
        // repeats the last byte five times.
        for (size_t i = 0; i < length; i++) out.push_back(out[from + i]);
    }
}

} // namespace

bool build_huffman(const std::vector<uint8_t>& lengths, DeflateHuffman& table)
{
    table = DeflateHuffman{};
    for (const uint8_t l : lengths) {
        if (l > 15) return false;
        table.counts[l]++;
    }
    if (table.counts[0] == lengths.size()) return false;
    // Counts the codes still free at each length. Lengths {1, 1, 1} give 2 - 3 = -1 and are
    // refused; {1, 2} leaves one code free and passes.
    int32_t left = 1;
    for (int len = 1; len <= 15; len++) {
        left <<= 1;
        left -= table.counts[len];
        if (left < 0) return false;
    }
    uint16_t offsets[16] = {};
    // offsets[len] is where the symbols of that length start. Lengths {2, 1, 2} give offsets 0 and
    // 1 for lengths 1 and 2, and the symbols {1, 0, 2}.
    for (int len = 1; len < 15; len++) offsets[len + 1] = uint16_t(offsets[len] + table.counts[len]);
    table.symbols.assign(lengths.size() - table.counts[0], 0);
    for (size_t s = 0; s < lengths.size(); s++)
        if (lengths[s]) table.symbols[offsets[lengths[s]]++] = uint16_t(s);
    return true;
}

bool decode_symbol(DeflateBits& bits, const DeflateHuffman& table, uint16_t& symbol)
{
    // `first` is the lowest code of the current length and `index` the position of its symbol.
    // With lengths {2, 1, 2}, the bits 1, 1 miss at length 1, then give code 3, first 2, index 1,
    // so position 2 and symbol 2.
    int32_t code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; len++) {
        uint32_t bit;
        if (!take(bits, 1, bit)) return false;
        code |= int32_t(bit);
        const int32_t count = table.counts[len];
        if (code - first < count) {
            const int32_t at = index + (code - first);
            if (at < 0 || size_t(at) >= table.symbols.size()) return false;
            symbol = table.symbols[size_t(at)];
            return true;
        }
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    // Fifteen bits matched nothing, which happens when the bits fall in the unassigned part of an
    // incomplete code.
    return false;
}

bool inflate_deflate(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out)
{
    out.clear();
    out.reserve(expected);
    DeflateBits b{data, data + size, 0, 0};
    for (uint32_t final = 0; !final;) {
        uint32_t type;
        if (!take(b, 1, final) || !take(b, 2, type)) return false;
        if (type == 0) {
            // Drops only the rest of the current byte. With 13 bits held, 5 go and the 8 of the
            // next whole byte stay for the reads below.
            b.buffer >>= b.count % 8; // to the byte boundary
            b.count -= b.count % 8;
            uint32_t len, nlen;
            // The length is followed by its one's complement, and a mismatch means a damaged
            // stream.
            if (!take(b, 16, len) || !take(b, 16, nlen) || len != (~nlen & 0xFFFF)) return false;
            if (len > expected - out.size()) return false;
            for (uint32_t i = 0; i < len; i++) {
                uint32_t byte;
                if (!take(b, 8, byte)) return false;
                out.push_back(uint8_t(byte));
            }
        } else if (type == 1) {
            // Built on first use and then shared. All 288 and 32 symbols take part, though some
            // are refused later, because each code depends on how many come before it.
            static const auto fixed = [] {
                std::vector<uint8_t> l(288, 8);
                for (int i = 144; i < 256; i++) l[size_t(i)] = 9;
                for (int i = 256; i < 280; i++) l[size_t(i)] = 7;
                std::pair<DeflateHuffman, DeflateHuffman> t;
                build_huffman(l, t.first);
                build_huffman(std::vector<uint8_t>(32, 5), t.second);
                return t;
            }();
            if (!inflate_block(b, fixed.first, fixed.second, expected, out)) return false;
        } else if (type == 2) {
            DeflateHuffman lit, dist;
            if (!read_codes(b, lit, dist) || !inflate_block(b, lit, dist, expected, out)) return false;
        } else {
            return false;
        }
    }
    // Output that stops short fails here. Input left after the final block is ignored.
    return out.size() == expected;
}

} // namespace KelvaniteV4
