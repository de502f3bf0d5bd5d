/* The N64 profile's keyboard and shared-pad bindings in input.cfg: two
   devices (0 keyboard "kb", 1 the pad all gamepads share) x 18 inputs x 2
   slots, each slot a kind and a value. Loaded once, rewritten whole after
   each change. Only the N64 profile reaches it. Launcher thread only. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define N64_BIND_DEVICES 2
#define N64_BIND_INPUTS 18
#define N64_BIND_SLOTS 2

/* Slot kinds: 0 unbound (value -1), 1 SDL scancode, 2 gamepad button,
   3/4 gamepad axis +/-, 5 joystick button, 6/7 joystick axis +/-. */
enum {
    N64_BIND_NONE = 0,
    N64_BIND_KEY = 1,
    N64_BIND_BUTTON = 2,
    N64_BIND_AXIS_POS = 3,
    N64_BIND_AXIS_NEG = 4,
    N64_BIND_JOY_BUTTON = 5,
    N64_BIND_JOY_AXIS_POS = 6,
    N64_BIND_JOY_AXIS_NEG = 7
};

/* The input's name in the file ("A", "C_UP", ...); null beyond 17. */
const char* rui_n64_binds_input_name(int input);
/* (Re)loads the store from `path` (null or empty: "input.cfg"); a missing
   file gives the defaults. */
void rui_n64_binds_init(const char* path);
/* Reads one slot; kind 0 and value -1 when out of range. */
void rui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* kind, int32_t* value);
/* Stores one slot and rewrites the file; out of range does nothing. */
void rui_n64_binds_set(const char* path, int device, int input, int slot, int32_t kind, int32_t value);
/* Restores one device's defaults and rewrites the file. */
void rui_n64_binds_reset_device(const char* path, int device);
/* The text shown for a slot ("Key 4", "D-Pad Up", "Axis 3-", ...). */
void rui_n64_binds_label(int32_t kind, int32_t value, char* output, size_t size);

#ifdef __cplusplus
}
#endif
