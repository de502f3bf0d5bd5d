// The byte-level vocabulary of manifest patches: hexadecimal byte text, the
// value encodings (names, widths, limits, owned bytes), the integer
// predicate names, the range test of an option against an encoding and the
// linked LUI/ORI guard. Pure functions.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "mods/mod_package.h"

namespace KelvaniteV4 {

// "_" and white space ignored; an even count of hex digits, no 0x prefix.
// Empty text is valid and gives no bytes.
bool parse_hex_bytes(std::string_view text, std::vector<uint8_t>& bytes);

bool parse_value_encoding(std::string_view name, ModValueEncoding& out);
bool parse_integer_predicate_op(std::string_view name, ModIntegerPredicateOp& out);
// Bytes the encoding spans in the guard, and the largest value it holds.
uint64_t value_encoding_width(ModValueEncoding encoding);
uint64_t value_encoding_limit(ModValueEncoding encoding);
// True when [a, a+m) meets what an encoding (or a literal of `length`
// bytes) owns from `offset`: the MIPS pair owns bytes 0-1 and 4-5 only.
bool owned_bytes_intersect(uint64_t offset_a, ModValueEncoding enc_a, uint64_t literal_a, uint64_t offset_b,
                           ModValueEncoding enc_b, uint64_t literal_b);
// Every value min..max of the integer option plus addend fits 0..limit.
bool option_range_fits_encoding(const ModOption& option, ModValueEncoding encoding, int64_t addend);
// 8 little-endian bytes: LUI r (rs 0, r != 0) then ORI r, r.
bool linked_lui_ori_pair(const uint8_t* guard);

} // namespace KelvaniteV4
