// Precision memory shadows. No shadow store exists until the precision layer
// is built, so an invalidation only counts.
#include "devices/pgxp_memory.h"

#include "core/device_rows.h"

extern "C" {

uint64_t g_pgxp_invalidations;

void pgxp_invalidate_word(uint32_t address) {
    (void)address;
    ++g_pgxp_invalidations;
}

void pgxp_memory_install(void) {
    static const PsxPrecisionRow row = {pgxp_invalidate_word};
    psx_set_precision_row(&row);
}

}  // extern "C"
