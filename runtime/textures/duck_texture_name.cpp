// Parsing and formatting of texture names; see duck_texture_name.h.
#include "textures/duck_texture_name.h"

#include <stdio.h>
#include <string.h>

#include <vector>

namespace duck_texture {

namespace {

// Bounds both the longest name parsed and the buffer stem() formats into. A valid key prints in
// under 100 characters, so stem() has room to spare, and the slack lets a parsed name carry
// leading zeros.
constexpr size_t kMaxName = 192;

// Reads left to right and writes out only once the whole text has passed, so a failed call leaves
// the caller's value alone. Empty text, signs and spaces are refused. max must be at least base -
// 1, or max - d would wrap.
bool number_max(std::string_view text, uint64_t max, uint64_t& out, int base)
{
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (char c : text) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = (unsigned)(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = (unsigned)(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = (unsigned)(c - 'A' + 10);
        else
            return false;
        // Tested before multiplying, so v never passes max. With max 65535 and v 6553, a digit 5
        // gives 65530 / 10 = 6553 and is accepted; a digit 6 gives 65529 / 10 = 6552 and is
        // refused.
        if (v > (max - d) / (uint64_t)base)
            return false;
        v = v * (uint64_t)base + d;
    }
    out = v;
    return true;
}

// Texels per VRAM word.
unsigned texels_per_word(uint8_t format) { return format == DUCK_FORMAT_P4 ? 4 : format == DUCK_FORMAT_P8 ? 2 : 1; }

// Strict check: besides malformed and truncated sequences it refuses overlong forms, surrogates
// and code points above 0x10FFFF.
bool valid_utf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = (unsigned char)s[i];
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // n counts the continuation bytes after the lead byte, not the length of the sequence.
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + n is the index of the last continuation byte and must lie inside the text before the
        // loop reads it.
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char t = (unsigned char)s[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (t & 0x3F);
        }
        // Smallest code point that needs n continuation bytes. The bytes C0 80 decode to 0, below
        // 0x80, so that overlong form is refused.
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Exactly 16 digits are required, so a hash with high zero digits must spell them out, and the
// value cannot overflow 64 bits.
bool hash16(std::string_view text, uint64_t& out) { return text.size() == 16 && number_max(text, UINT64_MAX, out, 16); }

} // namespace

bool number(std::string_view text, uint64_t& value, int base) { return number_max(text, UINT64_MAX, value, base); }

bool number(std::string_view text, uint32_t& value, int base)
{
    // Parsed in 64 bits against the narrower limit, so the cast below cannot lose bits.
    uint64_t v;
    if (!number_max(text, UINT32_MAX, v, base))
        return false;
    value = (uint32_t)v;
    return true;
}

bool number(std::string_view text, uint16_t& value, int base)
{
    uint64_t v;
    if (!number_max(text, UINT16_MAX, v, base))
        return false;
    value = (uint16_t)v;
    return true;
}

bool dimensions(std::string_view text, uint16_t& w, uint16_t& h)
{
    const size_t at = text.find('x');
    if (at == std::string_view::npos)
        return false;
    // Held in locals so w and h change together or not at all. A second x lands in the height text
    // and fails there: 64x32x1 leaves "32x1".
    uint16_t a, b;
    if (!number(text.substr(0, at), a, 10) || !number(text.substr(at + 1), b, 10) || a == 0 || b == 0)
        return false;
    w = a;
    h = b;
    return true;
}

bool image_extension(std::string_view path)
{
    // The folder part is cut off first, so a dot in a folder name is not taken for the start of an
    // extension.
    const size_t slash = path.find_last_of("/\\");
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false; // no extension (a leading dot names a hidden file)
    std::string ext(file.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp";
}

// The gate for both directions: parsing refuses a key that fails here, and formatting will not
// print one.
bool valid_key(const DuckTextureKey& k)
{
    // These bounds also keep kind and format inside the name tables that duck_texture_format_name
    // indexes.
    if (k.kind > DUCK_KIND_TEXPAGE || k.format > DUCK_FORMAT_C16 || k.semi_transparent > 1)
        return false;
    if (k.source_width < 1 || k.source_width > 1024 || k.source_height < 1 || k.source_height > 512 || k.width < 1 ||
        k.height < 1)
        return false;
    const unsigned n = texels_per_word(k.format);
    // Paletted rectangles start and end on whole VRAM words. For P4, with 4 texels a word, x = 8
    // passes and x = 6 is refused.
    if (k.format != DUCK_FORMAT_C16 && (k.x % n != 0 || k.width % n != 0))
        return false;
    // The source width is in words and the rectangle in texels, so the width is scaled first. A
    // 64-word P4 source is 256 texels wide: x = 192 with width 64 just fits, x = 196 does not.
    if ((uint32_t)k.source_width * n < (uint32_t)k.x + k.width || k.source_height < (uint32_t)k.y + k.height)
        return false;
    // A page is always 256 by 256 texels, which makes its source 64 words wide for P4, 128 for P8
    // and 256 for C16.
    if (k.kind == DUCK_KIND_TEXPAGE &&
        (k.source_height != 256 || k.source_width != 256 / n || (uint32_t)k.y + k.height > 256 ||
         (uint32_t)k.x + k.width > 256))
        return false;
    // The range is inclusive, and P4 can index only 16 colours. C16 has no palette, so its palette
    // fields must stay zero, or equal textures could have unequal keys.
    if (k.format != DUCK_FORMAT_C16) {
        if (k.palette_max < k.palette_min || (k.format == DUCK_FORMAT_P4 && k.palette_max > 15))
            return false;
    } else if (k.palette_hash != 0 || k.palette_min != 0 || k.palette_max != 0) {
        return false;
    }
    return true;
}

std::string stem(const DuckTextureKey& key)
{
    char buf[kMaxName];
    return duck_texture_format_name(&key, buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace duck_texture

int duck_texture_parse_name(const char* name, DuckTextureKey* key)
{
    using namespace duck_texture;
    if (!name || !key)
        return 0;
    // Looks one character past the limit, enough to tell a name that is too long from one of
    // exactly 192 without reading the rest.
    std::string_view text(name, strnlen(name, kMaxName + 1));
    if (text.size() > kMaxName)
        return 0;
    if (text.find_first_of("/\\") != std::string_view::npos)
        return 0;
    // The extension is checked at the last dot but the key text ends at the first, so anything
    // between them is ignored: a name ending in .alt.png gives the same key as one ending in .png.
    const size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        if (!valid_utf8(text) || !image_extension(text))
            return 0;
        text = text.substr(0, dot);
    }
    // Doubled or trailing dashes produce empty fields, which keep their place in the count and are
    // refused by the field checks.
    std::vector<std::string_view> f;
    for (size_t start = 0;;) {
        const size_t dash = text.find('-', start);
        f.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos)
            break;
        start = dash + 1;
    }
    // C16 names have 7 fields: kind, format, texture hash, source size, x, y and size. Paletted
    // names add the palette hash and the two ends of the palette range.
    if (f.size() != 7 && f.size() != 10)
        return 0;
    DuckTextureKey k;
    if (f[0] == "texupload")
        k.kind = DUCK_KIND_TEXUPLOAD;
    else if (f[0] == "texpage")
        k.kind = DUCK_KIND_TEXPAGE;
    else
        return 0;
    std::string_view fmt = f[1];
    // The length test leaves a bare "ST" whole, and it then matches no format.
    if (fmt.size() >= 3 && fmt.substr(0, 2) == "ST") {
        k.semi_transparent = 1;
        fmt.remove_prefix(2);
    }
    if (fmt == "P4")
        k.format = DUCK_FORMAT_P4;
    else if (fmt == "P8")
        k.format = DUCK_FORMAT_P8;
    else if (fmt == "C16")
        k.format = DUCK_FORMAT_C16;
    else
        return 0;
    const bool paletted = k.format != DUCK_FORMAT_C16;
    if (f.size() != (paletted ? 10u : 7u))
        return 0;
    // i steps through the fields in written order; || evaluates left to right, so each i++ has
    // taken effect before the next field is read.
    size_t i = 2;
    if (!hash16(f[i++], k.texture_hash))
        return 0;
    if (paletted && !hash16(f[i++], k.palette_hash))
        return 0;
    if (!dimensions(f[i++], k.source_width, k.source_height) || !number(f[i++], k.x, 10) ||
        !number(f[i++], k.y, 10) || !dimensions(f[i++], k.width, k.height))
        return 0;
    // The range P0-15 was split at its dash, so it arrives as the two fields "P0" and "15". Both
    // are limited to 255 before they are narrowed to bytes.
    if (paletted) {
        uint32_t lo, hi;
        if (f[i].empty() || f[i][0] != 'P' || !number(f[i].substr(1), lo, 10) || lo > 255)
            return 0;
        ++i;
        if (!number(f[i], hi, 10) || hi > 255)
            return 0;
        k.palette_min = (uint8_t)lo;
        k.palette_max = (uint8_t)hi;
    }
    if (!valid_key(k))
        return 0;
    *key = k;
    return 1;
}

int duck_texture_format_name(const DuckTextureKey* key, char* buffer, size_t size)
{
    if (!key || !buffer || size == 0 || !duck_texture::valid_key(*key))
        return 0;
    static const char* const kKinds[] = {"texupload", "texpage"};
    static const char* const kFormats[] = {"P4", "P8", "C16"};
    const char* mark = key->semi_transparent ? "ST" : "";
    int n;
    // Hashes print as 16 upper-case digits and other numbers without padding, so every spelling of
    // a key that parses comes out as the same text.
    if (key->format != DUCK_FORMAT_C16)
        n = snprintf(buffer, size, "%s-%s%s-%016llX-%016llX-%ux%u-%u-%u-%ux%u-P%u-%u", kKinds[key->kind], mark,
                     kFormats[key->format], (unsigned long long)key->texture_hash,
                     (unsigned long long)key->palette_hash, key->source_width, key->source_height, key->x, key->y,
                     key->width, key->height, key->palette_min, key->palette_max);
    else
        n = snprintf(buffer, size, "%s-%s%s-%016llX-%ux%u-%u-%u-%ux%u", kKinds[key->kind], mark,
                     kFormats[key->format], (unsigned long long)key->texture_hash, key->source_width,
                     key->source_height, key->x, key->y, key->width, key->height);
    // snprintf returns the length it needed without the terminator, so n equal to size already
    // means a lost character. The buffer is emptied so that no cut-off name is left in it.
    if (n < 0 || (size_t)n >= size) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}
