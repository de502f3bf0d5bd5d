// The emoji element scanner over UTF-8 text, which may come from peers:
// every read is bounded by the bytes left.
#include "launcher/deduzo_emoji.h"

namespace {

// Stands for undecodable bytes. It is in neither base table, so such a byte cannot start an
// element.
const uint32_t kBad = 0xFFFD;
const uint32_t kZwj = 0x200D, kVs16 = 0xFE0F, kKeycap = 0x20E3, kCancelTag = 0xE007F;

// len is the number of bytes used. A len of 0 means the end of the text, which tells it apart from
// a bad byte of len 1.
struct Cp {
    uint32_t cp;
    size_t len;
};

// One code point; a bad or truncated sequence is U+FFFD of one byte.
Cp decode(const uint8_t* s, size_t n)
{
    if (n == 0) return {kBad, 0};
    const uint8_t b = s[0];
    size_t len;
    uint32_t cp;
    if (b < 0x80) return {b, 1};
    if (b >= 0xC0 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF7) {
        len = 4;
        cp = b & 0x07;
    } else {
        return {kBad, 1};
    }
    // Using up only one byte lets the scan pick up again at the next valid lead byte instead of
    // jumping over it.
    if (n < len) return {kBad, 1};
    for (size_t i = 1; i < len; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) return {kBad, 1};
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    return {cp, len};
}

struct Range {
    uint32_t lo, hi;
};

// Bases that count as emoji on their own; a variation selector after them is optional. Bounds are
// inclusive. The skin tones U+1F3FB..U+1F3FF fall inside one of these ranges, so a tone standing
// alone is an element too.
const Range kEmojiBases[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Characters that are plain text by default and count as emoji only when U+FE0F follows.
const Range kTextBases[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604},   {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620},   {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},
    {0x269B, 0x269C},   {0x26A0, 0x26A0},   {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},
    {0x26CF, 0x26CF},   {0x26D1, 0x26D1},   {0x26D3, 0x26D3},   {0x26E9, 0x26E9},   {0x26EB, 0x26F1},
    {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704},   {0x2708, 0x2709},   {0x270C, 0x270D},
    {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764},
    {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202},
    {0x1F237, 0x1F237},
};

// N is deduced, so tables of different lengths share one linear search.
template <size_t N>
bool in(const Range (&table)[N], uint32_t cp)
{
    for (const Range& r : table)
        if (cp >= r.lo && cp <= r.hi) return true;
    return false;
}

bool is_ri(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool is_tone(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool is_tag(uint32_t cp) { return cp >= 0xE0020 && cp <= 0xE007E; }

// The code point at offset `at` of an n-byte text, or a U+FFFD of length 0
// past the end.
Cp at(const uint8_t* s, size_t n, size_t off) { return off < n ? decode(s + off, n - off) : Cp{kBad, 0}; }

} // namespace

// Tries the kinds in turn: regional indicators, keycaps, emoji bases, text bases. Each step grows
// len only by code points that were accepted, so the result does not exceed n.
size_t deduzo_emoji_element(const uint8_t* s, size_t n)
{
    if (!s || n == 0) return 0;
    const Cp first = decode(s, n);
    size_t len = first.len;
    const uint32_t cp = first.cp;
    // A regional indicator takes 4 bytes, so a pair is 8 and a lone one 4. Three in a row split
    // into a pair and a single.
    if (is_ri(cp)) return is_ri(at(s, n, len).cp) ? len + 4 : len;
    // Digits, '#' and '*' are ordinary text unless U+20E3 closes them. '1' FE0F 20E3 is 1 + 3 + 3
    // = 7 bytes, and '1' alone gives 0.
    if (cp == '#' || cp == '*' || (cp >= '0' && cp <= '9')) {
        Cp c = at(s, n, len);
        if (c.cp == kVs16 && c.len) {
            len += c.len;
            c = at(s, n, len);
        }
        return c.cp == kKeycap && c.len ? len + c.len : 0;
    }
    if (in(kEmojiBases, cp)) {
        Cp c = at(s, n, len);
        if (c.cp == kVs16 && c.len) {
            len += c.len;
            c = at(s, n, len);
        }
        if (is_tone(c.cp) && c.len) {
            // A tone does not modify another tone, so two in a row are two elements.
            if (is_tone(cp)) return len;
            len += c.len;
        }
        // a tag run counts only when it is complete
        size_t run = len;
        // The run is measured apart from len, which moves past it only when U+E007F ends the tags.
        // An unfinished run stays outside the element.
        bool tags = false;
        for (c = at(s, n, run); is_tag(c.cp) && c.len; c = at(s, n, run)) {
            run += c.len;
            tags = true;
        }
        if (tags && c.cp == kCancelTag && c.len) len = run + c.len;
        return len;
    }
    if (in(kTextBases, cp)) {
        Cp c = at(s, n, len);
        // U+2764 with U+FE0F is 6 bytes; without it the heart remains text and the result is 0.
        if (c.cp != kVs16 || !c.len) return 0;
        len += c.len;
        c = at(s, n, len);
        if (is_tone(c.cp) && c.len) len += c.len;
        return len;
    }
    return 0;
}

// On a result of 0 the outputs are left untouched. To walk a text, call again with start at offset
// + length.
int deduzo_emoji_scan(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length)
{
    if (!text || !out_offset || !out_length) return 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    for (size_t pos = start; pos < length;) {
        size_t len = deduzo_emoji_element(s + pos, length - pos);
        if (len == 0) {
            // Steps over a whole code point. With bytes left, decode uses at least one, so the
            // loop ends.
            pos += decode(s + pos, length - pos).len;
            continue;
        }
        for (;;) {
            const Cp z = at(s, length, pos + len);
            if (z.cp != kZwj || !z.len) break;
            const size_t next = pos + len + z.len;
            // A joiner is taken only with an element after it. Two 4-byte emoji around a ZWJ make
            // 4 + 3 + 4 = 11 bytes, while a trailing ZWJ is left to the text.
            const size_t more = next < length ? deduzo_emoji_element(s + next, length - next) : 0;
            if (!more) break;
            len += z.len + more;
        }
        *out_offset = pos;
        *out_length = len;
        return 1;
    }
    return 0;
}
