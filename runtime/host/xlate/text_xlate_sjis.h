// The game's text as the translator sees it: which guest addresses and
// first bytes count as text, one Shift-JIS record read out of guest RAM, the
// record hash that keys the tables, whether an untranslated record is worth
// keeping for translators, and UTF-8 text turned into the game's two-byte
// codes in its three output forms. Stateless but for the byte-order switch.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

// How a record ends.
enum XlateTerm : uint8_t { XLATE_TERM_NONE = 0, XLATE_TERM_NUL = 1, XLATE_TERM_FFFF = 2 };

constexpr uint32_t kSjRecordMax = 512;

// Guest addresses whose physical address lies below 8 MiB, in any segment.
inline bool sj_in_range(uint32_t address) { return (address & 0x1F800000u) == 0; }
// The byte of an in-range address in host RAM.
inline uint8_t sj_byte(const uint8_t *ram, uint32_t mask, uint32_t address) {
    return ram[address & mask & 0x1FFFFFFFu];
}

inline bool sj_lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool sj_trail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool sj_first_byte_textish(uint8_t c);

// The record at address: at most kSjRecordMax bytes without the terminator.
// False when there is none (not text, no terminator within 512 bytes, too
// few characters).
bool sj_read_record(const uint8_t *ram, uint32_t mask, uint32_t address, uint8_t out[kSjRecordMax], uint32_t *len,
                    uint8_t *term);

uint64_t sj_record_hash(const uint8_t *bytes, size_t len);

// Mostly kana and kanji, with some katakana: text a translator would want.
bool sj_capture_worthy(const uint8_t *bytes, uint32_t len);

enum class SjForm {
    Byte,    // codes high byte first (or low first), control bytes kept
    Message, // codes low byte first, control characters as two-byte codes
    Label,   // codes low byte first, control characters as spaces
};

// Appends the converted text. The byte form's order is given here; every
// code and control code of the message and label forms is two bytes.
void sj_convert(std::string_view utf8, SjForm form, bool low_first, std::vector<uint8_t> &out);

// The byte form in the order the byte-order switch names (read once).
void sj_transcode(std::string_view utf8, std::vector<uint8_t> &out);
// Forgets the switch's answer (the translator's reset).
void sj_transcode_reset();
