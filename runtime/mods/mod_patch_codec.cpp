// Hex byte text, value encodings, predicate names and the LUI/ORI guard.
#include "mods/mod_patch_codec.h"

#include <utility>

namespace KelvaniteV4 {

// Collects all digits before pairing them, so separators may even split a byte: "1 2_34" gives 12
// 34. "0x12" fails at the x. On failure `bytes` keeps its old content, since it is cleared only
// after the last check.
bool parse_hex_bytes(std::string_view text, std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> digits;
    for (char c : text) {
        // Spelled out instead of calling isspace, which depends on the locale and is undefined for
        // negative char values.
        if (c == '_' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
        if (c >= '0' && c <= '9') digits.push_back(uint8_t(c - '0'));
        else if (c >= 'a' && c <= 'f') digits.push_back(uint8_t(c - 'a' + 10));
        else if (c >= 'A' && c <= 'F') digits.push_back(uint8_t(c - 'A' + 10));
        else return false;
    }
    if (digits.size() % 2) return false;
    bytes.clear();
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(uint8_t(digits[i] << 4 | digits[i + 1]));
    return true;
}

namespace {

const std::pair<std::string_view, ModValueEncoding> kEncodings[] = {
    {"u8", ModValueEncoding::u8},
    {"u16le", ModValueEncoding::u16le},
    {"u32le", ModValueEncoding::u32le},
    {"mips_lui_ori_u32", ModValueEncoding::mips_lui_ori_u32},
};

const std::pair<std::string_view, ModIntegerPredicateOp> kOps[] = {
    {"eq", ModIntegerPredicateOp::eq}, {"ne", ModIntegerPredicateOp::ne}, {"lt", ModIntegerPredicateOp::lt},
    {"le", ModIntegerPredicateOp::le}, {"gt", ModIntegerPredicateOp::gt}, {"ge", ModIntegerPredicateOp::ge},
};

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters. The
// casts come before the shifts because a byte of 128 or more shifted by 24 would overflow int.
uint32_t word_at(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Owned byte runs of a field: up to two [start, end) pairs.
int owned_runs(uint64_t offset, ModValueEncoding enc, uint64_t literal, uint64_t runs[2][2])
{
    // A non-zero literal length overrides the encoding; 0 means that the encoding decides.
    if (literal) {
        runs[0][0] = offset;
        runs[0][1] = offset + literal;
        return 1;
    }
    // Only the immediates are owned. At offset 8 the runs are [8, 10) and [12, 14); bytes 10-11
    // and 14-15 hold opcodes and registers and stay free for others.
    if (enc == ModValueEncoding::mips_lui_ori_u32) {
        runs[0][0] = offset;
        runs[0][1] = offset + 2;
        runs[1][0] = offset + 4;
        runs[1][1] = offset + 6;
        return 2;
    }
    runs[0][0] = offset;
    runs[0][1] = offset + value_encoding_width(enc);
    return 1;
}

} // namespace

// Names match exactly, case included. `out` is left untouched when the name is unknown.
bool parse_value_encoding(std::string_view name, ModValueEncoding& out)
{
    for (const auto& e : kEncodings)
        if (e.first == name) {
            out = e.second;
            return true;
        }
    return false;
}

bool parse_integer_predicate_op(std::string_view name, ModIntegerPredicateOp& out)
{
    for (const auto& e : kOps)
        if (e.first == name) {
            out = e.second;
            return true;
        }
    return false;
}

uint64_t value_encoding_width(ModValueEncoding encoding)
{
    switch (encoding) {
    case ModValueEncoding::u8: return 1;
    case ModValueEncoding::u16le: return 2;
    case ModValueEncoding::u32le: return 4;
    // The span of both instructions, although only four of the eight bytes carry the value.
    case ModValueEncoding::mips_lui_ori_u32: return 8;
    }
    return 1;
}

uint64_t value_encoding_limit(ModValueEncoding encoding)
{
    switch (encoding) {
    case ModValueEncoding::u8: return 255;
    case ModValueEncoding::u16le: return 65535;
    default: return 4294967295u;
    }
}

// Runs are half-open, so neighbours that merely touch do not intersect. A MIPS pair at 0 and a
// u16le at 2 give false, as [2, 4) lies between [0, 2) and [4, 6); a u32le at 2 covers [2, 6) and
// gives true.
bool owned_bytes_intersect(uint64_t offset_a, ModValueEncoding enc_a, uint64_t literal_a, uint64_t offset_b,
                           ModValueEncoding enc_b, uint64_t literal_b)
{
    uint64_t a[2][2], b[2][2];
    const int na = owned_runs(offset_a, enc_a, literal_a, a);
    const int nb = owned_runs(offset_b, enc_b, literal_b, b);
    for (int i = 0; i < na; i++)
        for (int j = 0; j < nb; j++)
            if (a[i][0] < b[j][1] && b[j][0] < a[i][1]) return true;
    return false;
}

// Adding a constant keeps the order, so testing both ends covers every value between, given min <=
// max. For u8 with max 250, addend 5 reaches 255 and fits, while 6 reaches 256 and fails.
bool option_range_fits_encoding(const ModOption& option, ModValueEncoding encoding, int64_t addend)
{
    const int64_t lo = option.min, hi = option.max;
    // Compares against the limit minus addend because the sum itself could overflow, which is
    // undefined for signed integers. The additions below rely on these two tests.
    if (addend > 0 && (lo > INT64_MAX - addend || hi > INT64_MAX - addend)) return false;
    if (addend < 0 && (lo < INT64_MIN - addend || hi < INT64_MIN - addend)) return false;
    if (lo + addend < 0) return false;
    return uint64_t(hi + addend) <= value_encoding_limit(encoding);
}

// `guard` must have 8 readable bytes. The words 0x3C080000 and 0x35080000 pass: opcodes 15 and 13,
// register 8 throughout. The immediates are not examined, as they are what a patch replaces.
// Register 0 is refused because on MIPS it always reads as zero.
bool linked_lui_ori_pair(const uint8_t* guard)
{
    const uint32_t lui = word_at(guard), ori = word_at(guard + 4);
    const uint32_t r = (lui >> 16) & 31;
    if ((lui >> 26) != 15 || ((lui >> 21) & 31) != 0 || r == 0) return false;
    return (ori >> 26) == 13 && ((ori >> 21) & 31) == r && ((ori >> 16) & 31) == r;
}

} // namespace KelvaniteV4
