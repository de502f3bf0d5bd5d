// CRC-32 (reflected polynomial 0xEDB88320, the zlib one), slicing-by-8.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Continues a CRC over len bytes without inverting at either end: start
// with 0xFFFFFFFF and invert the final value.
uint32_t crc32_update(uint32_t crc, const void* data, size_t len);

// The standard CRC-32 of a buffer: ~crc32_update(0xFFFFFFFF, data, len).
uint32_t crc32_compute(const void* data, size_t len);

#ifdef __cplusplus
}
#endif
