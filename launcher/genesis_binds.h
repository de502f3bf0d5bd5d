/* The Genesis profile's bindings in settings.ini: four players, twelve
   buttons (Up, Down, Left, Right, A, B, C, Start, X, Y, Z, Mode), each with
   a key and a pad binding, in sections [input.p1] .. [input.p4]. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GENESIS_BIND_PLAYERS 4
#define GENESIS_BIND_BUTTONS 12

/* Pad binding kinds: 0 none, 1 button n, 2 axis n with a direction. */
enum { GENESIS_PAD_NONE = 0, GENESIS_PAD_BUTTON = 1, GENESIS_PAD_AXIS = 2 };

/* (Re)opens the store on `path` (null or empty: "settings.ini"). */
void rui_genesis_binds_init(const char* path);
int32_t rui_genesis_binds_get_key(const char* path, int player, int button);
void rui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* code,
                               int32_t* direction);
/* Each setter and the reset rewrite that player's section of the file. */
void rui_genesis_binds_set_key(const char* path, int player, int button, int32_t scancode);
void rui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t code,
                               int32_t direction);
void rui_genesis_binds_reset(const char* path, int player);

#ifdef __cplusplus
}
#endif
