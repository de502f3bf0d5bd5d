// Kernel RAM/ROM comparison around patch ranges (see header).
#include "core/kernel_patch_ranges.h"

#include <string.h>

namespace {

bool differs(const uint8_t* ram, const uint8_t* rom, uint32_t window_lo, uint32_t rom_off, uint32_t lo, uint32_t hi) {
    // An empty or inverted span counts as equal, which also keeps hi - lo from wrapping. With
    // window_lo 0x500 and rom_off 0x10000, RAM from 0x520 is compared with ROM from 0x10020.
    return lo < hi && memcmp(ram + lo, rom + rom_off + (lo - window_lo), hi - lo) != 0;
}

}  // namespace

extern "C" {

int psx_kernel_patch_cmp(const PsxKernelPatchRange* ranges, uint32_t count, const uint8_t* ram, const uint8_t* rom,
                         uint32_t window_lo, uint32_t rom_off, uint32_t start, uint32_t end, uint64_t* skipped) {
    if (start >= end) return 0;
    uint32_t cursor = start;
    for (uint32_t i = 0; ranges && i < count && cursor < end; ++i) {
        const PsxKernelPatchRange& r = ranges[i];
        if (r.hi <= cursor) continue;
        // Stopping here relies on the sorted list: no later range can begin before end.
        if (r.lo >= end) break;
        if (cursor < r.lo && differs(ram, rom, window_lo, rom_off, cursor, r.lo)) return 1;
        if (skipped) ++*skipped;
        // For [0x100, 0x200) and a range [0x140, 0x150), the loop compares 0x100-0x13F and the
        // final check 0x150-0x1FF.
        cursor = r.hi < end ? r.hi : end;
    }
    return differs(ram, rom, window_lo, rom_off, cursor, end) ? 1 : 0;
}

int psx_kernel_patch_ends_at(const PsxKernelPatchRange* ranges, uint32_t count, uint32_t address) {
    for (uint32_t i = 0; ranges && i < count; ++i)
        if (ranges[i].hi == address) return 1;
    return 0;
}

}  // extern "C"
