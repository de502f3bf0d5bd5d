// Precise interrupt slicing: mode switch and block entry.
#include "overlay/precise_slice.h"

#include <stdlib.h>

int32_t g_psx_precise_slice = 0;
int32_t g_precise_mode = 0;

int32_t psx_precise_slice_init_from_env(void) {
    const char* v = getenv("PSX_PRECISE_SLICE");
    g_psx_precise_slice = (v && v[0] == '1') ? 1 : 0;
    return g_psx_precise_slice;
}

int32_t psx_slice_block_impl(CPUState* cpu, uint32_t block_pc, uint32_t block_cycles, int32_t force) {
    (void)cpu; (void)block_pc; (void)block_cycles; (void)force;
    if (!g_psx_precise_slice || g_precise_mode) return 0;
    // First definition: blocks run natively until slicing is built.
    return 0;
}
