// Shift-JIS records in guest RAM and the conversion of translated text into
// the game's two-byte codes.
#include "host/xlate/text_xlate_sjis.h"

#include <atomic>

#include "config/psx_switches.h"

// Accepts printable ASCII, the lead bytes and the half-width katakana from 0xA1 to 0xDF. Control
// bytes, 0x7F, 0x80, 0xA0 and 0xFD to 0xFF cannot start a record.
bool sj_first_byte_textish(uint8_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x81 && c <= 0x9F) || (c >= 0xA1 && c <= 0xFC);
}

// Bytes go to out during the scan, so out may be partly filled when the result is false; len and
// term are written only on success.
bool sj_read_record(const uint8_t *ram, uint32_t mask, uint32_t address, uint8_t out[kSjRecordMax], uint32_t *len,
                    uint8_t *term) {
    if (!sj_in_range(address) || !sj_first_byte_textish(sj_byte(ram, mask, address))) return false;
    uint32_t n = 0, chars = 0, pairs = 0;
    uint8_t end = XLATE_TERM_NONE;
    for (uint32_t i = 0; i < kSjRecordMax && end == XLATE_TERM_NONE; ++i) {
        const uint32_t a = address + i;
        if (!sj_in_range(a)) {
            // Running off the end of RAM ends the record as a NUL would: after 0x807FFFFF the next
            // address, 0x80800000, is out of range.
            end = XLATE_TERM_NUL;
            break;
        }
        const uint8_t c = sj_byte(ram, mask, a);
        const bool next_ok = sj_in_range(a + 1);
        const uint8_t next = next_ok ? sj_byte(ram, mask, a + 1) : 0;
        if (c == 0x00) {
            end = XLATE_TERM_NUL;
        } else if (c == 0xFF && next_ok && next == 0xFF) {
            end = XLATE_TERM_FFFF;
        } else if (sj_lead(c) && next_ok && sj_trail(next) && i + 1 < kSjRecordMax) {
            // The test of i + 1 against the limit keeps both bytes of a pair inside out.
            out[n++] = c;
            out[n++] = next;
            ++chars;
            ++pairs;
            // Skips the trail byte, on top of the loop's own step, so it is not read again as a
            // character.
            ++i;
        } else {
            out[n++] = c;
            // Control bytes and stray lead bytes are kept in the record but do not count as
            // characters.
            if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) ++chars;
        }
    }
    if (end == XLATE_TERM_NONE) return false;
    // Two pairs are enough alone; otherwise three characters are needed. "AB" fails with 2
    // characters, while one pair and two ASCII letters pass with 3.
    if (pairs < 2 && chars < 3) return false;
    *len = n;
    *term = end;
    return true;
}

uint64_t sj_record_hash(const uint8_t *bytes, size_t len) {
    uint64_t h = 1469598103934665603ull;
    // The xor comes before the multiply and the product wraps at 64 bits. add_entries keys the
    // table with this result, so a lookup must hash exactly the same bytes.
    for (size_t i = 0; i < len; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

bool sj_capture_worthy(const uint8_t *bytes, uint32_t len) {
    if (len < 4) return false;
    uint32_t pairs = 0, class_a = 0, class_b = 0;
    for (uint32_t i = 0; i + 1 < len;) {
        const uint8_t c = bytes[i], t = bytes[i + 1];
        if (sj_lead(c) && sj_trail(t)) {
            ++pairs;
            if ((c >= 0x81 && c <= 0x83) || (c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEA)) ++class_a;
            // Lead byte 0x82 counts from trail 0x4F up, so full-width digits, letters and hiragana
            // count here as well as the 0x83 row.
            if (c == 0x83 || (c == 0x82 && t > 0x4E)) ++class_b;
            i += 2;
        } else {
            ++i;
        }
    }
    // At least 80% of the pairs must be class_a, and those pairs must fill half the bytes. Five
    // pairs with four in class_a pass (20 >= 20, 16 >= 10); three such pairs among twelve ASCII
    // bytes fail (12 < 18).
    return class_b >= 2 && pairs >= 1 && 5 * class_a >= 4 * pairs && 4 * class_a >= len;
}

namespace {

constexpr uint16_t kSpace = 0x8140;

// One code point from s at i (advancing i); malformed input gives the space.
uint32_t decode(std::string_view s, size_t &i) {
    const uint8_t b = uint8_t(s[i]);
    const size_t left = s.size() - i - 1;
    if (b < 0x80) {
        i += 1;
        return b;
    }
    if ((b & 0xE0) == 0xC0 && left >= 1) {
        const uint32_t cp = ((b & 0x1Fu) << 6) | (uint8_t(s[i + 1]) & 0x3Fu);
        i += 2;
        return cp;
    }
    if ((b & 0xF0) == 0xE0 && left >= 2) {
        // E3 81 82 gives 0x3000 | 0x40 | 0x02 = U+3042.
        const uint32_t cp = ((b & 0x0Fu) << 12) | ((uint8_t(s[i + 1]) & 0x3Fu) << 6) | (uint8_t(s[i + 2]) & 0x3Fu);
        i += 3;
        return cp;
    }
    // Stepping over one byte keeps the loop in sj_convert moving, even at a sequence cut off by
    // the end of the text.
    i += 1;
    return 0x110000; // no character: the space
}

// The two-byte code of a code point; line feed, form feed and carriage
// return come back as themselves for the form to decide.
uint16_t map(uint32_t cp) {
    // Full-width forms fold to ASCII first and share its rules: U+FF21 becomes 0x41, which maps to
    // 0x8260.
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;
    // Must come before the switch, whose default would turn these into spaces. They are the only
    // results below 0x100, which is how sj_convert recognises them.
    if (cp == 0x0A || cp == 0x0C || cp == 0x0D) return uint16_t(cp);
    if (cp >= 'A' && cp <= 'Z') return uint16_t(0x8260 + (cp - 'A'));
    if (cp >= 'a' && cp <= 'z') return uint16_t(0x8281 + (cp - 'a'));
    if (cp >= '0' && cp <= '9') return uint16_t(0x824F + (cp - '0'));
    switch (cp) {
    case '!': return 0x8149;
    case '"': return 0x8168;
    case '$': return 0x8190;
    case '%': return 0x8193;
    case '&': return 0x8195;
    case '\'': return 0x8166;
    case '(': return 0x8169;
    case ')': return 0x816A;
    case '*': return 0x8196;
    case '+': return 0x817B;
    case ',': return 0x8143;
    case '-': return 0x817C;
    case '.': return 0x8144;
    case '/': return 0x815E;
    case ':': return 0x8146;
    case ';': return 0x8147;
    case '<': return 0x8183;
    case '=': return 0x8181;
    case '>': return 0x8184;
    case '?': return 0x8148;
    case '@': return 0x8197;
    case '[': return 0x816D;
    case ']': return 0x816E;
    case '_': return 0x8151;
    default: return kSpace; // space, # \ ^ ` { | } ~, controls, the rest
    }
}

void put(std::vector<uint8_t> &out, uint16_t code, bool low_first) {
    if (low_first) {
        out.push_back(uint8_t(code));
        out.push_back(uint8_t(code >> 8));
    } else {
        out.push_back(uint8_t(code >> 8));
        out.push_back(uint8_t(code));
    }
}

} // namespace

void sj_convert(std::string_view utf8, SjForm form, bool low_first, std::vector<uint8_t> &out) {
    // The caller's low_first counts for the byte form alone.
    if (form != SjForm::Byte) low_first = true;
    out.reserve(out.size() + utf8.size() * 2); // at most two bytes per input byte
    for (size_t i = 0; i < utf8.size();) {
        const uint16_t code = map(decode(utf8, i));
        if (code >= 0x100) {
            put(out, code, low_first);
        } else if (form == SjForm::Byte) {
            out.push_back(uint8_t(code));
        } else if (form == SjForm::Label) {
            put(out, kSpace, true);
        } else {
            const uint8_t two[3][2] = {{0xFE, 0xFF}, {0x30, 0xFC}, {0x10, 0xFC}};
            const int k = code == 0x0A ? 0 : code == 0x0C ? 1 : 2;
            // The pairs are stored in output order, so they bypass put; a form feed picks k = 1
            // and writes 30 FC.
            out.push_back(two[k][0]);
            out.push_back(two[k][1]);
        }
    }
}

namespace {
// -1 unread, else the answer until the next reset
std::atomic<int> s_low_first{-1};
} // namespace

void sj_transcode_reset() { s_low_first.store(-1, std::memory_order_relaxed); }

// The switch is read on the first call and then cached. Threads racing here would each read it and
// store their own answer. Only its first character counts, so a missing value or anything not
// starting with '1' means high byte first.
void sj_transcode(std::string_view utf8, std::vector<uint8_t> &out) {
    int low = s_low_first.load(std::memory_order_relaxed);
    if (low < 0) {
        const char *v = psx_switch_text(PSX_SW_XLATE_LE);
        low = (v && v[0] == '1') ? 1 : 0;
        s_low_first.store(low, std::memory_order_relaxed);
    }
    sj_convert(utf8, SjForm::Byte, low != 0, out);
}
