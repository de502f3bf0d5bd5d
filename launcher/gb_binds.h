/* The Game Boy profiles' ("gb", "gbc") keys in runtime_prefs.ini: eight
   actions (up, down, left, right, a, b, start, select), two slots each. A
   key sits in one slot only. Other lines of the file stay untouched. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GB_BIND_ACTIONS 8

/* (Re)opens the store on `path` (null or empty: "runtime_prefs.ini"). */
void rui_gb_binds_init(const char* path);
int32_t rui_gb_binds_get_slot(const char* path, int action, int slot);
int32_t rui_gb_binds_get(const char* path, int action);
/* Codes 512 and above (mouse buttons) are refused; a key is first taken
   off every other slot. Writes the file. */
void rui_gb_binds_set_slot(const char* path, int action, int slot, int32_t scancode);
void rui_gb_binds_set(const char* path, int action, int32_t scancode);
void rui_gb_binds_reset(const char* path);

#ifdef __cplusplus
}
#endif
