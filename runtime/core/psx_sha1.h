/* SHA-1 (FIPS 180-4) of a whole buffer: the launcher names and checks media and patched copies by it. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void deduzoui_sha1_compute(const void* data, size_t size, uint8_t digest[20]);
/* 40 lower-case hex digits and a terminator. */
void deduzoui_sha1_hex(const uint8_t digest[20], char hex[41]);

#ifdef __cplusplus
}
#endif
