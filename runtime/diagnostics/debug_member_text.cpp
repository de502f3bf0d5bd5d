// Decimal and preset-name members (see debug_member_text.h).
#include "diagnostics/debug_member_text.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

// Both functions take untrimmed client text and answer with a bool. The number reader finds the
// quoted key, copies the characters that can belong to a decimal and lets strtod judge them; *out
// changes on success alone. The name check walks the string once, part by part.
bool debug_member_decimal(const char *request, const char *key, double *out)
{
    if (!request || !key || !out) return false;
    const std::string quoted = std::string("\"") + key + "\"";
    const char *p = strstr(request, quoted.c_str());
    if (!p) return false;
    p += quoted.size();
    while (*p == ' ' || *p == '\t' || *p == '"' || *p == ':') p++;
    if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == '.')) return false;
    char text[64];
    size_t n = 0;
    // Copies at most 63 characters, so the terminator fits; a longer run is cut there.
    while (n + 1 < sizeof text && ((p[n] >= '0' && p[n] <= '9') || p[n] == '-' || p[n] == '+' || p[n] == '.' ||
                                   p[n] == 'e' || p[n] == 'E'))
        n++;
    memcpy(text, p, n);
    text[n] = '\0';
    char *end = nullptr;
    const double v = strtod(text, &end);
    // "1e999" becomes infinity and is refused; "1-2" reads as 1, because strtod stops at the
    // second sign.
    if (end == text || !isfinite(v)) return false;
    *out = v;
    return true;
}

bool debug_preset_name_ok(const char *name)
{
    if (!name) return false;
    const size_t len = strlen(name);
    if (len > 400 || name[0] == '/') return false;
    size_t part = 0; // start of the current folder or file name
    // Runs through the terminator, so the last part is checked like the others: "a/.." fails at i
    // == 4.
    for (size_t i = 0; i <= len; i++) {
        const unsigned char c = (unsigned char)name[i];
        if (c == '\\' || c == ':' || (c && c < 0x20)) return false;
        if (c == '/' || c == 0) {
            const size_t n = i - part;
            if (c == '/' && n == 0) return false; // "a//b"
            if ((n == 1 && name[part] == '.') || (n == 2 && name[part] == '.' && name[part + 1] == '.')) return false;
            part = i + 1;
        }
    }
    return true;
}
