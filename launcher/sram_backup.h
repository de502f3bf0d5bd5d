/* Battery-save (SRAM) import and clear for the cartridge profiles. Both
   first copy the save to "<save>.bak" and go ahead only when that copy was
   written and reads back equal, so no step can lose the player's save. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the save with a copy of `source_path`; 1 when done. A missing
   save needs no backup; an unreadable source changes nothing. */
int launcher_sram_import(const char* sram_path, const char* source_path);
/* Deletes the save after its backup; 1 when done, 0 when there was none
   or the backup failed. */
int launcher_sram_clear(const char* sram_path);

#ifdef __cplusplus
}
#endif
