// Which compiler tier builds overlay modules: "gcc" (optimising) or "tcc"
// (the small bundled compiler), from the title's wish, PSX_OVERLAY_BACKEND
// and whether a gcc-class compiler is available.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    OVERLAY_BACKEND_GCC = 1,
    OVERLAY_BACKEND_TCC = 3,
    OVERLAY_BACKEND_AUTO_NO_GCC = 4,
};

// Resolves and stores the tier (always gcc or tcc) and a message naming the
// wish, the result and the gcc flag. wanted may be null.
int32_t overlay_backend_resolve(const char* wanted, int32_t gcc_available);
// "gcc" (1), "tcc" (3), "auto-no-gcc" (4), "auto" for anything else.
const char* overlay_backend_name(int32_t code);
// The stored tier, 0 before the first resolution.
int32_t overlay_backend_active(void);
// "backend resolved: ..." of the last resolution, "" before the first.
const char* overlay_backend_last_msg(void);

#ifdef __cplusplus
}
#endif
