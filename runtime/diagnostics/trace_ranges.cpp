// Parser for lists of guest address ranges ("lo,hi;lo,hi"), stored as
// physical half-open ranges.
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "diagnostics/fntrace.h"

namespace {

const char *skip_space(const char *p) {
    while (std::isspace((unsigned char)*p)) ++p;
    return p;
}

// Reads one unsigned number with automatic base; null on a missing or
// negative number or a range error.
const char *read_number(const char *p, uint32_t *out) {
    p = skip_space(p);
    if (!std::isdigit((unsigned char)*p)) return nullptr;
    errno = 0;
    char *end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 0);
    if (errno == ERANGE || end == p) return nullptr;
    *out = static_cast<uint32_t>(v) & 0x1FFFFFFFu;
    return end;
}

}  // namespace

extern "C" int psx_debug_parse_trace_ranges(const char *text, PsxTraceRange *out, int max) {
    if (!text || !out || max < 0) return -1;
    const char *p = skip_space(text);
    if (!*p) return 0;
    int count = 0;
    for (;;) {
        uint32_t lo = 0, hi = 0;
        p = read_number(p, &lo);
        if (!p) return -1;
        p = skip_space(p);
        if (*p != ',') return -1;
        p = read_number(p + 1, &hi);
        if (!p || lo >= hi) return -1;
        if (count == max) return -2;
        out[count++] = {lo, hi};
        p = skip_space(p);
        if (!*p) return count;
        if (*p != ';') return -1;
        p = skip_space(p + 1);
        if (!*p) return -1;
    }
}
