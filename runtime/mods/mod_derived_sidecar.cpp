// Reading and writing the derived disc's check file.
#include "mods/mod_derived_sidecar.h"

#include <string_view>

namespace KelvaniteV4 {

namespace {

// Turns a check record into text and back. The writer puts out a header and three lines in a fixed
// order, and the parser expects the same order, using small helpers that cut off a line, split the
// value from its key and read a number. Parsing fills a local record and hands it over only once
// everything has matched, so refused text leaves the caller's record untouched.
constexpr std::string_view kHeader = "kelvanite derived disc 1\n";
constexpr size_t kMaxSize = 256;

// The next line of text without its line end; false when none ends.
bool next_line(std::string_view& rest, std::string_view* line)
{
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos)
        return false;
    *line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
}

bool value_of(std::string_view line, std::string_view key, std::string_view* value)
{
    // The value must have at least one character and the key must be followed by a space: both
    // "size " and "size2 5" are refused for the key "size".
    if (line.size() <= key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return false;
    *value = line.substr(key.size() + 1);
    return true;
}

bool decimal(std::string_view text, bool allow_minus, uint64_t limit, uint64_t* out, bool* negative)
{
    *negative = false;
    if (allow_minus && !text.empty() && text[0] == '-') {
        *negative = true;
        text.remove_prefix(1);
    }
    // Twenty digits is the longest a 64-bit number can be. "0" passes but "07" does not, so each
    // value has one spelling.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t d = uint64_t(c - '0');
        // Tested before multiplying, so v cannot wrap. With a limit of 25 and v at 2, the digit 5
        // passes because (25-5)/10 is 2, while 6 fails because (25-6)/10 is 1.
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

} // namespace

bool mod_derived_sidecar_parse(const char* data, size_t size, ModDerivedSidecar* out)
{
    if (!data || !out || size > kMaxSize)
        return false;
    std::string_view rest(data, size);
    if (rest.substr(0, kHeader.size()) != kHeader)
        return false;
    rest.remove_prefix(kHeader.size());
    std::string_view line, value;
    ModDerivedSidecar got;
    if (!next_line(rest, &line) || !value_of(line, "sha256", &value) || value.size() != 64)
        return false;
    for (char c : value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    got.sha256 = std::string(value);
    bool negative = false;
    if (!next_line(rest, &line) || !value_of(line, "size", &value) ||
        !decimal(value, false, UINT64_MAX, &got.size, &negative))
        return false;
    uint64_t ticks = 0;
    // "-0" is refused too, as the writer puts zero out without a sign.
    if (!next_line(rest, &line) || !value_of(line, "mtime", &value) ||
        !decimal(value, true, uint64_t(INT64_MAX), &ticks, &negative) || (negative && ticks == 0))
        return false;
    got.mtime = negative ? -int64_t(ticks) : int64_t(ticks);
    // Anything after the third line makes the whole text invalid.
    if (!rest.empty())
        return false;
    *out = std::move(got);
    return true;
}

std::string mod_derived_sidecar_text(const ModDerivedSidecar& sidecar)
{
    std::string out(kHeader);
    out += "sha256 " + sidecar.sha256 + "\n";
    out += "size " + std::to_string(sidecar.size) + "\n";
    out += "mtime " + std::to_string(sidecar.mtime) + "\n";
    return out;
}

} // namespace KelvaniteV4
