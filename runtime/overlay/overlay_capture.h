// Overlay capture hooks of the DMA paths.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Before DMA overwrites [address, address + bytes): snapshots executed code
// pages in the range first (nothing while capture is off or inactive).
void overlay_capture_before_dma(uint32_t address, uint32_t bytes);
// After DMA wrote the range: code may have been loaded there.
void overlay_capture_on_dma(uint32_t address, uint32_t bytes, const void* host_bytes);

#ifdef __cplusplus
}
#endif
