// Kernel-blessing revocations that the dirty-page code and the bus RAM write
// path trigger.
#pragma once
#include <stdint.h>

extern "C" {
// Every body whose code range contains the RAM offset loses its state.
void kernel_bless_revoke_covering(uint32_t offset);
// All bodies lose their state when [address, address + length) overlaps the
// kernel window (blessing enabled only).
void kernel_bless_revoke_all_if_overlaps(uint32_t address, uint32_t length);
}
