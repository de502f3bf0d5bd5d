/* The SNES profile's pad map and pad profiles in config.ini: per player a
   list of 12 tokens in config order (up, down, left, right, select, start,
   A, B, X, Y, L, R) under [GamepadMap] "Controls" / "ControlsP2", and one
   [Controller.<GUID>] section per saved pad. Read at each use, written key
   by key; nothing is cached. Players are 1 and 2. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SNES_PAD_KEYS 12
#define SNES_PAD_TOKEN_SIZE 48

typedef char SnesPadMap[SNES_PAD_KEYS][SNES_PAD_TOKEN_SIZE];

/* The player's map: the defaults, overwritten in order by the tokens the
   file lists (null or empty path: "config.ini"). */
void snes_pad_map_read(const char* config_path, int player, SnesPadMap map);
void snes_pad_map_write(const char* config_path, int player, const SnesPadMap map);
void snes_pad_map_defaults(SnesPadMap map);
/* Binds page row 0..11 to a captured input: kind 1 a gamepad button, kind
   2 an axis (only the triggers' positive pull); any other kind clears the
   row. An input without a token changes nothing. 1 when the map changed. */
int snes_pad_map_bind(const char* config_path, int player, int row, int kind, int code, int direction);
/* Page row 0..11 to config index (rows up, down, left, right, A, B, X, Y,
   L, R, start, select); -1 beyond. */
int rui_snes_pad_binds_index_from_ui(int row);
/* The token shown for a token ("D-Pad Up", "L1", "(unbound)", ...). */
void snes_pad_token_label(const char* token, char* output, size_t size);
/* The gamepad binding store's source for an old token; null when none. */
const char* rui_snes_pad_binds_legacy_token(const char* token);

/* Pad profiles, by the pad's GUID text. */
void snes_pad_profile_save(const char* config_path, const char* guid, const SnesPadMap map, int deadzone,
                           const char* name);
void snes_pad_profile_rename(const char* config_path, const char* guid, const char* name);
void snes_pad_profile_delete(const char* config_path, const char* guid);
/* A profile's value, trimmed; 1 when present (not empty). */
int snes_pad_profile_value(const char* config_path, const char* guid, const char* key, char* output, size_t size);
int snes_pad_profile_exists(const char* config_path, const char* guid);
/* Applies a profile to a player: its Controls become the player's map, its
   Deadzone (10 when missing) and its Name (when present) are handed back. */
void snes_pad_profile_apply(const char* config_path, int player, const char* guid, int32_t* deadzone, char* name,
                            size_t name_size);

#ifdef __cplusplus
}
#endif
