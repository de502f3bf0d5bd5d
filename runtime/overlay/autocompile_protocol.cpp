// Result-line grammar of the compile command's output.
#include "overlay/autocompile_protocol.h"

#include <ctype.h>
#include <string.h>

namespace {

// Reads the one-line report of a compile run by walking a bounded cursor over text that need not
// be null-terminated. The tail search picks the last tagged line out of a larger output and passes
// it to the line parser, which takes the three counts in fixed order and then checks the form of
// further tokens without keeping them.
struct Cursor {
    const char* p;
    const char* end;
    bool at_end() const { return p >= end; }
};

void skip_space(Cursor& c)
{
    while (!c.at_end() && isspace((unsigned char)*c.p)) ++c.p;
}

bool literal(Cursor& c, const char* text)
{
    const size_t n = strlen(text);
    // The length test comes first, so memcmp stays inside the text; on a mismatch the cursor does
    // not move.
    if ((size_t)(c.end - c.p) < n || memcmp(c.p, text, n) != 0) return false;
    c.p += n;
    return true;
}

// An unsigned decimal number the way the scan reads one: leading white
// space, then digits (wrapping like the scan's conversion).
bool number(Cursor& c, uint32_t& out)
{
    skip_space(c);
    if (c.at_end() || !isdigit((unsigned char)*c.p)) return false;
    // Unsigned arithmetic wraps modulo 2^32, so 4294967297 reads as 1 and is not rejected.
    uint32_t v = 0;
    while (!c.at_end() && isdigit((unsigned char)*c.p)) v = v * 10u + (uint32_t)(*c.p++ - '0');
    out = v;
    return true;
}

bool name_char(char ch) { return isalnum((unsigned char)ch) || ch == '_'; }

} // namespace

extern "C" int autocompile_parse_result_line(const char* line, size_t length, AutocompileResult* out)
{
    if (!line) return 0;
    Cursor c{line, line + length};
    // Filled locally, so a rejected line leaves the caller's struct untouched.
    AutocompileResult r{};
    if (!literal(c, "PSX_SHARD_RESULT")) return 0;
    skip_space(c);
    if (!literal(c, "ok=") || !number(c, r.ok)) return 0;
    skip_space(c);
    if (!literal(c, "failed=") || !number(c, r.failed)) return 0;
    skip_space(c);
    if (!literal(c, "skipped=") || !number(c, r.skipped)) return 0;
    // Separators may be empty: in "a=1b=2" the digits stop at "b", which starts the next token.
    for (;;) {
        while (!c.at_end() && (*c.p == ' ' || *c.p == '\t' || *c.p == '\r')) ++c.p;
        if (c.at_end()) break;
        if (!name_char(*c.p)) return 0;
        while (!c.at_end() && name_char(*c.p)) ++c.p;
        if (c.at_end() || *c.p != '=') return 0;
        ++c.p;
        // Unlike the three counts, a trailing token allows no white space between "=" and its
        // digits.
        if (c.at_end() || !isdigit((unsigned char)*c.p)) return 0;
        while (!c.at_end() && isdigit((unsigned char)*c.p)) ++c.p;
    }
    if (out) *out = r;
    return 1;
}

extern "C" int autocompile_find_result_in_tail(const char* tail, size_t length, AutocompileResult* out)
{
    if (!tail) return 0;
    static const char kTag[] = "PSX_SHARD_RESULT";
    const size_t tag = sizeof kTag - 1;
    const char* last = nullptr;
    // Adding the tag length to i, not subtracting it from length, avoids an unsigned underflow
    // when the tail is shorter than the tag.
    for (size_t i = 0; i + tag <= length; ++i)
        if (memcmp(tail + i, kTag, tag) == 0) last = tail + i;
    if (!last) return 0;
    size_t n = 0;
    const size_t left = (size_t)(tail + length - last);
    while (n < left && n < 255 && last[n] != '\n') ++n;
    // a CR before the line feed is not part of the line
    if (n > 0 && last[n - 1] == '\r' && n < left && last[n] == '\n') --n;
    return autocompile_parse_result_line(last, n, out);
}
