// SHA-256 (FIPS 180-4) over caller-owned contexts; no allocation.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxSha256Ctx {
    uint32_t state[8];
    uint64_t length;    // bytes fed so far
    uint8_t buffer[64]; // the unfinished block
    uint64_t buffered;  // bytes in buffer, 0..63
} PsxSha256Ctx;

void psx_sha256_init(PsxSha256Ctx* ctx);
void psx_sha256_update(PsxSha256Ctx* ctx, const void* data, size_t len);
void psx_sha256_final(PsxSha256Ctx* ctx, uint8_t out[32]);
void psx_sha256_compute(const void* data, size_t len, uint8_t out[32]);

#ifdef __cplusplus
}
#endif
