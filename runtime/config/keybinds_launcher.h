/* The launcher's store of the keyboard bindings: the same keybinds.ini the
   game reads, kept in the launcher's own input order (up, down, left,
   right, triangle, circle, cross, square, l1, l2, r1, r2, l3, r3, start,
   select, then the stick directions) for players 0..4, loaded once on first
   use and written back whole after every change. Launcher thread only. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the file at `path`; a missing file, or one that binds none of the
   face buttons, shoulders or stick directions, is replaced by defaults. */
void rui_psx_binds_init(const char* path);
int32_t rui_psx_binds_get(const char* path, int player, int index);
/* Slot 1 is the second binding, any other slot the first. */
int32_t rui_psx_binds_get_slot(const char* path, int player, int index, int slot);
/* Each setter rewrites the file; a code equal to the input's other slot
   leaves that slot. Out of range does nothing. */
void rui_psx_binds_set(const char* path, int player, int index, int32_t code);
void rui_psx_binds_set_slot(const char* path, int player, int index, int slot, int32_t code);
void rui_psx_binds_reset(const char* path, int player);
int rui_psx_binds_save(const char* path);
/* Writes the launcher's form of the file; 1 on success. */
int psx_kb_write_ini(const char* path);

#ifdef __cplusplus
}
#endif
