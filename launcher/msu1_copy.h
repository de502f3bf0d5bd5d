/* The MSU-1 copy of a ROM: the host's IPS patch applied once to the chosen
   ROM and written beside it as "<name>.msu1<ext>", which then becomes the
   ROM to boot. Only a profile that offers MSU-1 audio reaches it. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The copy's path for a ROM path: D:/roms/game.sfc gives
   D:/roms/game.msu1.sfc. */
void launcher_msu1_copy_path(const char* rom_path, char* out, size_t out_size);
/* Reads the ROM and the patch, applies it and writes the copy; 1 with its
   path in `out`. Failures go to the error stream and leave no copy. */
int launcher_msu1_copy(const char* rom_path, const char* patch_path, char* out, size_t out_size);

#ifdef __cplusplus
}
#endif
