/* The generic two-player keybinds.ini of the profiles without a store of
   their own ("snes", "gba", none): 16 buttons a player, SDL key names.
   Players are 1 or 2 (2 selects the second table, anything else the
   first); out-of-range buttons read 0 and change nothing. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GENERIC_KEYBINDS_BUTTONS 16

/* Opens "keybinds.ini" in the folder of `path` (or in the working folder):
   reads it, or creates it with the defaults when it cannot be opened. */
void deduzoui_keybinds_init(const char* path);
/* The two players' tables, 16 scancodes each. */
const int32_t (*deduzoui_keybinds_get(void))[GENERIC_KEYBINDS_BUTTONS];
int deduzoui_keybinds_button_count(void);
/* "a", "b", ... "r3"; "?" beyond 15. */
const char* deduzoui_keybinds_button_name(int index);
int32_t deduzoui_keybinds_get_button(int player, int button);
void deduzoui_keybinds_set_button(int player, int button, int32_t scancode);
void deduzoui_keybinds_reset_player(int player);
/* Rewrites the whole file; 1 when written. */
int deduzoui_keybinds_save(void);
/* A 12-bit mask of the player's pressed buttons (bit 0 r, 1 l, 2 x, 3 a,
   4 right, 5 left, 6 down, 7 up, 8 start, 9 select, 10 y, 11 b) from a
   keyboard state indexed by scancode (512 entries); 0 for a null state. */
uint32_t deduzoui_keybinds_read_player(const uint8_t* keyboard_state, int player);

#ifdef __cplusplus
}
#endif
