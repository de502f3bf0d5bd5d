// Names and ranges the inspection commands take from outside: output file
// names from requests and the function filter's start switch. An accepted
// file name never leaves the output folder, and an accepted filter is a
// non-empty range.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_out.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *s = text.c_str();
    if (debug_out_name_ok(s)) {
        const size_t n = strlen(s);
        if (n == 0 || n > 255 || strchr(s, '/') || strchr(s, '\\') || strchr(s, ':') || strstr(s, "..")) abort();
    }
    uint32_t lo = 7, hi = 7;
    if (debug_fn_filter_parse(s, &lo, &hi)) {
        if (lo >= hi) abort();
    } else if (lo != 7 || hi != 7) {
        abort(); // a refused text leaves the bounds alone
    }
    return 0;
}
