// Names and ranges the inspection commands take from outside: output file
// names from requests, the function filter's and the boot write log's start
// switches, and the PC probe's list. An accepted file name never leaves the
// output folder, an accepted filter is a non-empty range, the boot ranges
// are non-empty physical ranges that never overrun their table, and the PC
// list fills at most 16 distinct non-zero slots.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_probes.h"
#include "diagnostics/debug_wtrace.h"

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
    DebugRange ranges[5];
    char error[96];
    const int n = debug_wtrace_parse_ranges(s, ranges, 4, error, sizeof error);
    if (n < -1 || n > 4 || (n < 0 && error[0] == 0) || (n >= 0 && error[0] != 0)) abort();
    for (int i = 0; i < n; i++)
        if (ranges[i].lo >= ranges[i].hi || ranges[i].hi > 0x1FFFFFFFu) abort();
    // the PC probe list: at most 16 distinct, non-zero, 29-bit PCs
    g_debug_pc_probe = DebugPcProbe{};
    pc_probe_parse_list(s);
    const DebugPcProbe &p = g_debug_pc_probe;
    if (p.n < 0 || p.n > 16) abort();
    for (int i = 0; i < p.n; i++) {
        if (p.slot[i].pc == 0 || p.slot[i].pc > 0x1FFFFFFFu) abort();
        for (int j = 0; j < i; j++)
            if (p.slot[j].pc == p.slot[i].pc) abort();
    }
    return 0;
}
