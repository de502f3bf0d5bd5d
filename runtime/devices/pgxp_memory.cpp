// Precision memory shadows. No shadow store exists until the precision layer
// is built, so an invalidation only counts.
#include "devices/pgxp_memory.h"

extern "C" {

uint64_t g_pgxp_invalidations;

void pgxp_invalidate_word(uint32_t address) {
    (void)address;
    ++g_pgxp_invalidations;
}

}  // extern "C"
