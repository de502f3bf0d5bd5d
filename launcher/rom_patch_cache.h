/* Preparing a patched ROM at Play: the source ROM (verified, with its
   SHA-1) and the chosen IPS/IPS32/BPS patch give a patched copy in the
   cache folder, named after both digests, which the game then boots. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RomPatchRequest {
    const char* rom_path;      /* the selected ROM */
    const char* rom_sha1;      /* its lower-case SHA-1 hex */
    int32_t rom_verified;      /* the ROM's media verdict is "verified" */
    const char* patch_path;
    const char* cache_dir;
    const char* expected_sha1; /* optional: the patched image's SHA-1 hex */
} RomPatchRequest;

typedef struct RomPatchPrepared {
    char status[256];
    char path[512];  /* the cached copy */
    char sha1[41];   /* of the patched image */
    char crc32[9];   /* of the patched image, "%08x" */
} RomPatchPrepared;

/* 1 with the copy written and `out` filled ("Patch prepared and
   checksum-verified."); 0 with the reason in out->status, nothing else set. */
int rom_patch_prepare(const RomPatchRequest* request, RomPatchPrepared* out);

#ifdef __cplusplus
}
#endif
