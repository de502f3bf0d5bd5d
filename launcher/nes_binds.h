/* The NES profile's keybinds.ini: four players of eight buttons (up, down,
   left, right, a, b, start, select), the light gun's mouse and crosshair
   switches and twelve 3D-camera keys. A camera key may be a mouse button
   (513..517), kept in the file as "Mouse1".."Mouse5". */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NES_BIND_PLAYERS 4
#define NES_BIND_BUTTONS 8
#define NES_CAMERA_ACTIONS 12

/* (Re)opens the store on `path` (null or empty: "keybinds.ini"): reads
   the file and adds the camera keys it does not name, or writes a new
   file with the defaults. */
void rui_nes_binds_init(const char* path);
int32_t rui_nes_binds_get(const char* path, int player, int button);
/* Setters write the keys they change (line-preserving). */
void rui_nes_binds_set(const char* path, int player, int button, int32_t scancode);
void rui_nes_binds_reset(const char* path, int player);
void rui_nes_zapper_get(const char* path, int* mouse, int* crosshair);
void rui_nes_zapper_set(const char* path, int mouse, int crosshair);
int32_t rui_nes_camera_bind_get(const char* path, int action);
void rui_nes_camera_bind_set(const char* path, int action, int32_t code);
void rui_nes_camera_bind_reset(const char* path);

#ifdef __cplusplus
}
#endif
