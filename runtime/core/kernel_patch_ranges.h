// Comparison of the kernel copied into RAM with its ROM source, skipping the
// ranges the BIOS patches after copying.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* [lo, hi) guest RAM addresses; lists are sorted and do not overlap. */
typedef struct PsxKernelPatchRange {
    uint32_t lo;
    uint32_t hi;
} PsxKernelPatchRange;

/* 0 when RAM [start, end) equals the ROM bytes at rom_off + (address -
   window_lo) outside the patch ranges, else 1. skipped (optional) counts
   the patch ranges passed over. */
int psx_kernel_patch_cmp(const PsxKernelPatchRange* ranges, uint32_t count, const uint8_t* ram, const uint8_t* rom,
                         uint32_t window_lo, uint32_t rom_off, uint32_t start, uint32_t end, uint64_t* skipped);
/* 1 when some range ends exactly at address. */
int psx_kernel_patch_ends_at(const PsxKernelPatchRange* ranges, uint32_t count, uint32_t address);

#ifdef __cplusplus
}
#endif
