// The compiled-in BIOS backend of a program that links the generated BIOS:
// linking it defines PSX_BUNDLED_BIOS_BACKEND, the backend's name. The
// program registers it once at start; a program without it (the setup host)
// has none.
#pragma once
#include "psx_dispatch.h"

#ifdef PSX_BUNDLED_BIOS_BACKEND
extern "C" const PsxBiosBackend PSX_BUNDLED_BIOS_BACKEND;
#endif

// 1 when a compiled-in backend was registered, 0 when there is none.
static inline int psx_register_bundled_bios(void)
{
#ifdef PSX_BUNDLED_BIOS_BACKEND
    return psx_bios_register_builtin(&PSX_BUNDLED_BIOS_BACKEND);
#else
    return 0;
#endif
}
