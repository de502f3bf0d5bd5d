/* The game's keyboard bindings: the 24 console inputs (16 buttons, 8 stick
   directions) bound per player (1..5) to a key or mouse button, with an
   optional second binding each, read from keybinds.ini beside the program
   (a commented default file is written when it is missing), session
   overrides for the running game, and per-frame questions of the host
   sampling: the active-low button word, the stick bytes keys drive, whether
   the d-pad is held. Controls can be suppressed until released. Codes:
   0 unbound, 1..511 SDL scancodes, 513..517 mouse buttons 1..5.
   Emulation thread only. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t PsxKeybindRow[24];

/* The file beside `path` (a program path or a folder; "keybinds.ini" when
   null or empty): loaded, or written from the current tables when it does
   not open. Bindings the file does not mention keep their values. */
void psx_keybinds_init(const char* path);
/* Writes the file (replacing it whole, never half-written); 1 on success. */
int psx_keybinds_save(void);

/* `keyboard` is SDL's keyboard state (512 entries). */
uint32_t psx_keybinds_pad_word(const uint8_t* keyboard, int player);
void psx_keybinds_sticks(const uint8_t* keyboard, int player, uint8_t sticks[4]);
int psx_keybinds_dpad_active(const uint8_t* keyboard, int player);
/* The keyboard state with player 1's suppressed keys released. */
void psx_keybinds_host_keys(const uint8_t* keyboard, uint8_t out[512]);

/* A suppressed control reads as released until it has been seen released. */
void psx_keybinds_suppress_control(int player, int32_t code);
void psx_keybinds_release_control(int player, int32_t code);
int psx_keybinds_control_suppressed(int player, int32_t code);

/* Replaces a player's bindings (no second bindings) until cleared. */
int psx_keybinds_set_session_player(int player, const int32_t codes[24]);
void psx_keybinds_clear_session_players(void);

const PsxKeybindRow* psx_keybinds_get(void); /* 5 players x 24 primary codes */
int psx_keybinds_button_count(void);
const char* psx_keybinds_button_name(int index);
const char* psx_keybinds_button_label(int index);
int32_t psx_keybinds_get_button(int player, int index);
/* Binds the code to this input only (it leaves every other slot of the
   player); 0 unbinds. 1 when stored, 0 for a bad player or index. */
int psx_keybinds_set_button(int player, int index, int32_t code);
/* A player outside 1..5 reads player 1's second bindings. */
int32_t psx_keybinds_get_button_alt(int player, int index);
int psx_keybinds_set_button_alt(int player, int index, int32_t code);
/* The default map, no second bindings (not written to disk). */
void psx_keybinds_reset_player(int player);

#ifdef __cplusplus
}
#endif
