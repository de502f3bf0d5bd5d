// Kernel blessing: a translated BIOS-kernel body may run from RAM once its
// RAM copy was proven equal to the ROM source (outside the patch ranges);
// stores into the kernel window revoke that proof.
#include <stdio.h>
#include <stdlib.h>

#include "config/psx_switches.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_internal.h"
#include "core/kernel_patch_ranges.h"
#include "core/memory_deps.h"
#include "core/memory_internal.h"

namespace {

// -1 means not configured yet, 0 off, 1 on. The revoke functions test for exactly 1, so they do
// nothing before configuration, when no body has a verdict.
int32_t kbless_enabled = -1;
uint32_t s_kernel_lo, s_kernel_span, s_kernel_rom_off;
const PsxKernelPatchRange* s_kernel_patches;
uint32_t s_kernel_patch_count;
// Indexed by the body's row in psx_bios_kernel_bodies. A rejection is remembered too, so a
// differing body is not compared again at each dispatch.
uint8_t kbless_state[PSX_KERNEL_BLESS_MAX_BODIES];  // 0 unknown, 1 blessed, 2 rejected
uint64_t kbless_native_hits, kbless_verifies, kbless_mismatches, kbless_invalidations, kbless_patch_skips;

// Does its work once; later calls return at the first test until psx_kernel_bless_reset_for_boot
// puts -1 back.
void ensure_configured() {
    if (kbless_enabled >= 0) return;
    const uint32_t bodies = psx_bios_kernel_body_count;
    int on = psx_switch(PSX_SW_KERNEL_BLESS) && bodies <= PSX_KERNEL_BLESS_MAX_BODIES;
    s_kernel_lo = psx_bios_image.kbless_ram_lo;
    s_kernel_span = psx_bios_image.kbless_ram_hi - psx_bios_image.kbless_ram_lo;
    s_kernel_rom_off = psx_bios_image.kbless_rom_off;
    const bool use_pr = psx_bios_kernel_patch_ranges && psx_switch(PSX_SW_KERNEL_PATCH_RANGES);
    // Guards the cast below, which reads one row type as the other. It compares sizes only, so the
    // field order of the two structs must be kept the same as well.
    static_assert(sizeof(psx_bios_patch_range) == sizeof(PsxKernelPatchRange), "patch range rows");
    s_kernel_patches = use_pr ? reinterpret_cast<const PsxKernelPatchRange*>(psx_bios_kernel_patch_ranges) : nullptr;
    s_kernel_patch_count = use_pr ? psx_bios_kernel_patch_range_count : 0;
    if (s_kernel_span == 0) on = 0;
    // A window outside RAM could never be compared safely: never run natively.
    if ((uint64_t)s_kernel_lo + s_kernel_span > PSX_RAM_CAPACITY) on = 0;
    // The sum is made in 64 bits so that a large offset cannot wrap past the test. It is reached
    // only while blessing is on, so a build with it off does not exit here.
    if (on && (uint64_t)s_kernel_span + s_kernel_rom_off > PSX_BIOS_ROM_BYTES) {
        fprintf(stderr, "FATAL: psx_bios_image kbless window [0x%X,+0x%X) exceeds the %u-byte ROM\n", s_kernel_rom_off,
                s_kernel_span, (unsigned)PSX_BIOS_ROM_BYTES);
        exit(1);
    }
    kbless_enabled = on;
}

// Clamped so that loops over kbless_state stay inside the array even when the table has more rows.
// Blessing is off in that case.
uint32_t body_count() {
    const uint32_t n = psx_bios_kernel_body_count;
    return n < PSX_KERNEL_BLESS_MAX_BODIES ? n : PSX_KERNEL_BLESS_MAX_BODIES;
}

// Row index of the body whose entry is exactly pc, or -1.
int32_t find_body(uint32_t pc) {
    if (!psx_bios_kernel_bodies) return -1;
    uint32_t lo = 0, hi = psx_bios_kernel_body_count;
    // Binary search over the half-open range [lo, hi), which needs the table sorted by ascending
    // pc. Only an exact entry matches; an address in the middle of a body gives -1.
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const uint32_t key = psx_bios_kernel_bodies[mid].pc;
        if (key == pc) return (int32_t)mid;
        if (key < pc) lo = mid + 1;
        else hi = mid;
    }
    return -1;
}

// Clears rejections as well as blessings, since new RAM contents may match the ROM again.
void revoke_all() {
    const uint32_t n = body_count();
    for (uint32_t i = 0; i < n; ++i) {
        if (kbless_state[i]) {
            kbless_state[i] = 0;
            ++kbless_invalidations;
        }
    }
}

}  // namespace

extern "C" {

int psx_kernel_bless_dispatchable(uint32_t pc) {
    ensure_configured();
    // The unsigned subtraction tests both ends at once: with a window at 0x500, pc 0x400 wraps to
    // 0xFFFFFF00 and fails. The pc is taken as given, with no address bits masked off.
    if (!kbless_enabled || pc - s_kernel_lo >= s_kernel_span) return 0;
    const int32_t row = find_body(pc);
    if (row < 0) return 0;
    uint8_t& state = kbless_state[row];
    if (state == 2) return 0;
    if (state == 1) {
        ++kbless_native_hits;
        return 1;
    }
    // First dispatch since the verdict was last cleared: the body is compared now and the result
    // kept, so later dispatches cost only the lookup.
    ++kbless_verifies;
    const auto& body = psx_bios_kernel_bodies[row];
    // A body row reaching outside the kernel window has no ROM source to
    // compare with: reject it rather than read past either image.
    const bool inside = body.body_lo >= s_kernel_lo && body.body_lo <= body.body_hi &&
                        (uint64_t)body.body_hi <= (uint64_t)s_kernel_lo + s_kernel_span;
    // The short circuit matters: psx_kernel_patch_cmp is not called for a body outside the window.
    const int diff = !inside || psx_kernel_patch_cmp(s_kernel_patches, s_kernel_patch_count, memory_get_ram_ptr(), memory_get_bios_rom_ptr(), s_kernel_lo,
                                          s_kernel_rom_off, body.body_lo, body.body_hi, &kbless_patch_skips);
    if (diff) {
        state = 2;
        ++kbless_mismatches;
        return 0;
    }
    state = 1;
    ++kbless_native_hits;
    return 1;
}

void kernel_bless_revoke_covering(uint32_t p) {
    if (kbless_enabled != 1 || p - s_kernel_lo >= s_kernel_span) return;
    const uint32_t n = psx_bios_kernel_body_count;
    if (n == 0 || n > PSX_KERNEL_BLESS_MAX_BODIES || !psx_bios_kernel_bodies) return;
    // Goes through all rows without stopping at the first hit, because more than one body may
    // cover the address. The end address body_hi is exclusive.
    for (uint32_t i = 0; i < n; ++i) {
        const auto& b = psx_bios_kernel_bodies[i];
        if (kbless_state[i] && p >= b.body_lo && p < b.body_hi) {
            kbless_state[i] = 0;
            ++kbless_invalidations;
        }
    }
}

void kernel_bless_revoke_all_if_overlaps(uint32_t addr, uint32_t len) {
    if (kbless_enabled != 1 || len == 0) return;
    // The end is capped so that it does not pass the 32-bit address space. Ranges are half-open:
    // with a window starting at 0x500, a write at 0x4F0 of 0x10 bytes ends at 0x500 and revokes
    // nothing, while 0x11 bytes revoke every body.
    const uint64_t end = (uint64_t)addr + len > 0xFFFFFFFFull ? 0xFFFFFFFFull : (uint64_t)addr + len;
    if (addr < (uint64_t)s_kernel_lo + s_kernel_span && end > s_kernel_lo) revoke_all();
}

void psx_kernel_bless_note_range(uint32_t addr, uint32_t len) { kernel_bless_revoke_all_if_overlaps(addr, len); }

// The caller supplies room for eight values. The first is the raw table size, not the clamped one;
// blessed and rejected are counted afresh at each call, while the hit, verify, invalidation and
// skip values are running totals.
void psx_kernel_bless_stats(uint64_t out[8]) {
    const uint32_t n = body_count();
    uint64_t blessed = 0, rejected = 0;
    for (uint32_t i = 0; i < n; ++i) {
        blessed += kbless_state[i] == 1;
        rejected += kbless_state[i] == 2;
    }
    out[0] = psx_bios_kernel_body_count;
    out[1] = blessed;
    out[2] = rejected;
    out[3] = kbless_native_hits;
    out[4] = kbless_verifies;
    out[5] = kbless_invalidations;
    out[6] = s_kernel_patch_count;
    out[7] = kbless_patch_skips;
}

// Forgets every verdict without counting invalidations, so each body is compared again at its next
// dispatch.
void psx_kernel_bless_resync_after_restore(void) { memset(kbless_state, 0, sizeof kbless_state); }

void psx_kernel_bless_reset_for_boot(void) {
    // Makes the next dispatch query read the switches and the BIOS image again. The running totals
    // are kept.
    kbless_enabled = -1;
    s_kernel_lo = s_kernel_span = s_kernel_rom_off = 0;
    s_kernel_patches = nullptr;
    s_kernel_patch_count = 0;
    memset(kbless_state, 0, sizeof kbless_state);
}

// Uses the ranges ensure_configured stored, which are null and 0 until it has run.
int psx_kernel_patch_range_ends_at(uint32_t addr) { return psx_kernel_patch_ends_at(s_kernel_patches, s_kernel_patch_count, addr); }

}  // extern "C"
