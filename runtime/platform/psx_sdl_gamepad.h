// Gamepads, joysticks and haptic devices in the shape of SDL3's calls, built
// on SDL2. Joystick ids are SDL3-like: never 0 (SDL2 counts instances from
// 0, so every id here is SDL2's instance id plus one), and gamepads are
// opened by id (SDL2 opens them by device index). Buttons use SDL3's
// numbering 0..25; SDL2 has only 0..20, so the buttons it lacks read as
// released and their names are reported as unavailable. Emulation thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxSdlGamepad PsxSdlGamepad;
typedef struct PsxSdlHaptic PsxSdlHaptic;

#define PSX_GAMEPAD_BUTTON_COUNT 26
#define PSX_GAMEPAD_AXIS_COUNT 6
// Name lookups: no such button or axis, and a button SDL3 names that this
// SDL does not have.
#define PSX_GAMEPAD_INVALID (-1)
#define PSX_GAMEPAD_BUTTON_UNAVAILABLE (-2)
// GUID text: 32 hex digits and the terminator.
#define PSX_GUID_TEXT_SIZE 33

// Joystick, gamepad and event subsystems (with SDL3's hints for background
// events); 1 on success, else 0 with the reason in err.
int psx_sdl_gamepad_init(char* err, uint32_t err_size);
void psx_sdl_gamepad_quit(void);

// Up to `max` joystick ids in SDL's order; the count of joysticks attached
// (which may exceed max). `ids` may be null to count only.
int psx_sdl_get_joysticks(int32_t* ids, int max);
int psx_sdl_is_gamepad(int32_t id);
// GUID text of an attached joystick into out; 0 (and "") when unknown.
int psx_sdl_joystick_guid_for_id(int32_t id, char* out, size_t size);

// Opens (or adds a reference to) the gamepad; null on failure.
PsxSdlGamepad* psx_sdl_open_gamepad(int32_t id);
// The gamepad already opened for this id, or null.
PsxSdlGamepad* psx_sdl_get_gamepad_from_id(int32_t id);
void psx_sdl_close_gamepad(PsxSdlGamepad* gamepad);
int psx_sdl_gamepad_connected(PsxSdlGamepad* gamepad);
// The id of the gamepad's joystick; -1 when it cannot be had.
int32_t psx_sdl_gamepad_id(PsxSdlGamepad* gamepad);
int psx_sdl_gamepad_guid(PsxSdlGamepad* gamepad, char* out, size_t size);
// SDL's name of the gamepad; null when it has none.
const char* psx_sdl_gamepad_name(PsxSdlGamepad* gamepad);
int psx_sdl_gamepad_button(PsxSdlGamepad* gamepad, int button);
int16_t psx_sdl_gamepad_axis(PsxSdlGamepad* gamepad, int axis);
int psx_sdl_gamepad_has_axis(PsxSdlGamepad* gamepad, int axis);
// 1 when SDL took the request.
int psx_sdl_gamepad_rumble(PsxSdlGamepad* gamepad, uint16_t low, uint16_t high, uint32_t ms);
// SDL's names ("a", "dpup", "leftx", ...); see the lookup codes above.
int psx_sdl_gamepad_button_from_string(const char* name);
int psx_sdl_gamepad_axis_from_string(const char* name);
// The other way round; null when this SDL has no name for it.
const char* psx_sdl_gamepad_string_for_button(int button);
const char* psx_sdl_gamepad_string_for_axis(int axis);

// SDL's name of an attached gamepad by id; null when it has none.
const char* psx_sdl_gamepad_name_for_id(int32_t id);
// SDL's mapping text of an open gamepad into out; 0 (and "") without one.
int psx_sdl_gamepad_mapping(PsxSdlGamepad* gamepad, char* out, size_t size);
// The motion sensor: has one, switch it on or off (1 when SDL took it),
// and one sample of three rates in radians per second.
int psx_sdl_gamepad_has_gyro(PsxSdlGamepad* gamepad);
int psx_sdl_gamepad_set_gyro(PsxSdlGamepad* gamepad, int on);
int psx_sdl_gamepad_gyro(PsxSdlGamepad* gamepad, float rates[3]);

// A software gamepad with SDL's standard layout (tests): the new joystick's
// id, or -1. Detaching unplugs it.
int32_t psx_sdl_attach_virtual_gamepad(void);
int psx_sdl_detach_virtual_gamepad(int32_t id);

// ---- haptic ----
#define PSX_HAPTIC_CONSTANT 0x1u
#define PSX_HAPTIC_SPRING 0x2u

// One effect: a constant force along the first axis, or a spring with full
// saturation both ways on the first axis.
typedef struct PsxHapticEffect {
    uint32_t kind; // PSX_HAPTIC_CONSTANT or PSX_HAPTIC_SPRING
    uint32_t length_ms;
    int16_t level;       // constant
    int16_t coefficient; // spring
} PsxHapticEffect;

// Initialises the haptic subsystem when it is not yet; 1 when it runs.
int psx_sdl_haptic_ready(void);
PsxSdlHaptic* psx_sdl_open_haptic_from_gamepad(PsxSdlGamepad* gamepad);
void psx_sdl_close_haptic(PsxSdlHaptic* haptic);
uint32_t psx_sdl_haptic_features(PsxSdlHaptic* haptic);
// The new effect's id, -1 on failure.
int psx_sdl_haptic_create_effect(PsxSdlHaptic* haptic, const PsxHapticEffect* effect);
int psx_sdl_haptic_update_effect(PsxSdlHaptic* haptic, int id, const PsxHapticEffect* effect);
int psx_sdl_haptic_run_effect(PsxSdlHaptic* haptic, int id, uint32_t iterations);
int psx_sdl_haptic_stop_effect(PsxSdlHaptic* haptic, int id);
int psx_sdl_haptic_stop_effects(PsxSdlHaptic* haptic);

#ifdef __cplusplus
}
#endif
