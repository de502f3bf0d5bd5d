// Key texts, PNG names and Hashes.ini of CRC-named packs; see
// hd_texture_names.h.
#include "textures/hd_texture_names.h"

#include <fstream>

namespace hd_texture {

namespace {

// The limit of eight digits keeps the shift from losing bits. Leading zeros do not matter, so "1a"
// and "001A" give the same value. out is written only on success.
bool hex32(std::string_view s, uint32_t& out)
{
    if (s.empty() || s.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : s) {
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = (uint32_t)(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = (uint32_t)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = (uint32_t)(c - 'A' + 10);
        else
            return false;
        v = v << 4 | d;
    }
    out = v;
    return true;
}

// Changes ASCII letters only, independent of the locale; bytes of UTF-8 sequences stay as they
// are.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

// The result is a view into s and lives no longer than the text behind it.
std::string_view trim(std::string_view s)
{
    const char* blanks = " \t\n\v\f\r";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

} // namespace

// Exactly one dash is allowed, so "12-34-5" fails, as does an empty half. The outputs are set only
// after both halves were read. "12-ffffffff" yields the same key as "12-index".
bool parse_key_text(std::string_view text, uint32_t& hash, uint32_t& clut)
{
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos)
        return false;
    uint32_t h, c;
    if (!hex32(text.substr(0, dash), h))
        return false;
    const std::string_view rest = text.substr(dash + 1);
    if (lower(rest) == "index")
        c = kIndexedClut;
    else if (!hex32(rest, c))
        return false;
    hash = h;
    clut = c;
    return true;
}

// Looks at the name only, never at the disk. u8string gives the same bytes on each platform, and
// only the last extension is removed, so "12-34.x.png" fails on its stem.
bool parse_png_filename(const std::filesystem::path& path, uint32_t& hash, uint32_t& clut)
{
    const std::filesystem::path name = path.filename();
    const std::u8string ext = name.extension().u8string();
    if (lower(std::string_view(reinterpret_cast<const char*>(ext.data()), ext.size())) != ".png")
        return false;
    const std::u8string stem = name.stem().u8string();
    return parse_key_text(std::string_view(reinterpret_cast<const char*>(stem.data()), stem.size()), hash, clut);
}

void parse_hashes_ini(const std::filesystem::path& path, std::unordered_map<uint64_t, std::string>& map)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == '#' || t.front() == '[')
            continue;
        // Splits at the first equals sign, so the text itself may contain more of them.
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            continue;
        uint32_t hash, clut;
        const std::string_view value = trim(t.substr(eq + 1));
        // A row with an empty text is skipped and therefore does not erase an earlier text of the
        // same key.
        if (!parse_key_text(trim(t.substr(0, eq)), hash, clut) || value.empty())
            continue;
        // The copy is needed: value points into line, which the next getline overwrites.
        map[entry_key(hash, clut)] = std::string(value);
    }
}

} // namespace hd_texture
