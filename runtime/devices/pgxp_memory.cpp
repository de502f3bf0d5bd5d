// Precision memory shadows. No shadow store exists until the precision layer
// is built, so there is nothing to invalidate.
#include "devices/pgxp_memory.h"

#include "core/device_rows.h"

extern "C" {

void pgxp_invalidate_word(uint32_t address) { (void)address; }

void pgxp_memory_install(void) {
    static const PsxPrecisionRow row = {pgxp_invalidate_word};
    psx_set_precision_row(&row);
}

}  // extern "C"
