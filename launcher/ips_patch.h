/* ROM patches in the IPS, IPS32 and BPS formats, applied in memory to a
   whole source image. Used by the cartridge profiles' ROM patch row and
   MSU-1 copy; the result is a new buffer the caller frees with free(). */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest image an applier builds (IPS32 offsets and BPS sizes could ask
   for gigabytes from a few bytes of patch). */
#define ROM_PATCH_MAX_OUTPUT ((size_t)512 * 1024 * 1024)

enum { ROM_PATCH_UNKNOWN = 0, ROM_PATCH_IPS = 1, ROM_PATCH_IPS32 = 2, ROM_PATCH_BPS = 3 };

/* 1 "PATCH", 2 "IPS32" (both need more than 4 bytes), 3 "BPS1", else 0. */
int ips_detect_format(const uint8_t* patch, size_t size);

/* Each returns non-zero on success with *out (malloc'd) and *out_size set;
   on failure *out is null and *out_size 0. */
int ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
              uint8_t** out, size_t* out_size);
int bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
              uint8_t** out, size_t* out_size);
/* Chooses the applier by the patch's magic; an unknown magic fails. */
int rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                    uint8_t** out, size_t* out_size);

#ifdef __cplusplus
}
#endif
