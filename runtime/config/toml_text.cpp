// TOML file text before it reaches the TOML library: the whole file read
// into memory and checked as UTF-8, because the library reads past the end
// of its buffer on some invalid sequences (inside literal strings) instead
// of reporting them.
#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

#include "config/config_toml.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

namespace {

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), 0 when there is none.
size_t utf8_sequence(const unsigned char* p, size_t left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; i++)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return n;
}

} // namespace

std::string utf8_fault(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8_sequence(p + i, text.size() - i);
        if (n == 0)
            return fmt::format("invalid UTF-8 byte 0x{:02X} at line {}, column {}", p[i], line,
                               i - line_start + 1);
        if (p[i] == '\n') {
            line++;
            line_start = i + 1;
        }
        i += n;
    }
    return {};
}

bool read_toml_bytes(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

toml::value parse_toml_text(const std::string& text, const fs::path& path)
{
    std::istringstream in(text, std::ios::binary);
    return toml::parse(in, path.string());
}

} // namespace KelvaniteV4
