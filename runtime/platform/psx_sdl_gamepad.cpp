// SDL3-shaped gamepad, joystick and haptic calls over SDL2.
#include "platform/psx_sdl_gamepad.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

// Wraps SDL2's controller, joystick and haptic calls behind opaque handles and ids that start at
// 1. SDL2 names an unopened pad by a device index that shifts as pads come and go, so calls that
// take an id look the index up afresh with index_of, while psx_sdl_get_gamepad_from_id goes by
// instance. Start with psx_sdl_gamepad_init, list ids, open one, then read it through its handle.
// Force feedback is separate: psx_sdl_haptic_ready, open a haptic from the pad, create an effect,
// then run or update it by its effect id.
SDL_GameController* pad(PsxSdlGamepad* g) { return reinterpret_cast<SDL_GameController*>(g); }
SDL_Haptic* hap(PsxSdlHaptic* h) { return reinterpret_cast<SDL_Haptic*>(h); }

// SDL2 instance ids start at 0; ours never do.
int32_t to_id(SDL_JoystickID instance) { return instance < 0 ? -1 : (int32_t)instance + 1; }
// The inverse of to_id. Its callers turn away ids of 0 and below first, so the result is never
// negative.
SDL_JoystickID to_instance(int32_t id) { return (SDL_JoystickID)(id - 1); }

// The device index of an attached joystick, -1 when none has this id.
int index_of(int32_t id)
{
    // Id 0 would become instance -1, the value SDL also returns for a device it cannot identify,
    // and could match one by accident.
    if (id <= 0) return -1;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == to_instance(id)) return i;
    return -1;
}

// A GUID is 16 bytes and prints as 32 hex digits, so out needs 33 bytes for all of it; a smaller
// buffer gets a shortened, terminated string.
void guid_text(SDL_JoystickGUID guid, char* out, size_t size)
{
    char text[64];
    SDL_JoystickGetGUIDString(guid, text, sizeof text);
    snprintf(out, size, "%s", text);
}

// SDL returns an all-zero GUID when it has none to give, which the callers report as failure.
bool guid_is_zero(SDL_JoystickGUID guid)
{
    for (uint8_t b : guid.data)
        if (b) return false;
    return true;
}

// Any kind other than PSX_HAPTIC_CONSTANT is built as a spring. The effect acts on the first axis,
// and the zeroing leaves delay, envelope, centre and dead band at 0.
SDL_HapticEffect to_sdl(const PsxHapticEffect& e)
{
    SDL_HapticEffect s;
    SDL_zero(s);
    if (e.kind == PSX_HAPTIC_CONSTANT) {
        s.type = SDL_HAPTIC_CONSTANT;
        s.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        s.constant.direction.dir[0] = 1;
        s.constant.length = e.length_ms;
        s.constant.level = e.level;
    } else {
        s.type = SDL_HAPTIC_SPRING;
        s.condition.direction.type = SDL_HAPTIC_CARTESIAN;
        s.condition.direction.dir[0] = 1;
        s.condition.length = e.length_ms;
        // Full saturation on both sides leaves the strength to the coefficient, which is the same
        // left and right so that the pull toward the centre is even.
        s.condition.right_sat[0] = 0xFFFF;
        s.condition.left_sat[0] = 0xFFFF;
        s.condition.right_coeff[0] = e.coefficient;
        s.condition.left_coeff[0] = e.coefficient;
    }
    return s;
}

} // namespace

extern "C" {

int psx_sdl_gamepad_init(char* err, uint32_t err_size)
{
    // SDL3 delivers gamepad events to unfocused windows by default
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL counts subsystem starts, so a successful call here should be paired with one
    // psx_sdl_gamepad_quit, which names the same three flags.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0) return 1;
    if (err && err_size) snprintf(err, err_size, "%s", SDL_GetError());
    return 0;
}

void psx_sdl_gamepad_quit(void) { SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS); }

// Returns the number attached, which can exceed the number written: with three joysticks and max
// 2, two ids are stored and 3 is returned. A null ids just counts. Joysticks without a gamepad
// mapping are included.
int psx_sdl_get_joysticks(int32_t* ids, int max)
{
    const int n = SDL_NumJoysticks();
    if (n <= 0) return 0;
    for (int i = 0; ids && i < n && i < max; ++i) ids[i] = to_id(SDL_JoystickGetDeviceInstanceID(i));
    return n;
}

int psx_sdl_is_gamepad(int32_t id)
{
    const int i = index_of(id);
    return i >= 0 && SDL_IsGameController(i) ? 1 : 0;
}

int psx_sdl_joystick_guid_for_id(int32_t id, char* out, size_t size)
{
    if (!out || !size) return 0;
    // Emptied before the lookup so that a failure leaves a valid empty string; the other text
    // getters do the same.
    out[0] = 0;
    const int i = index_of(id);
    if (i < 0) return 0;
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    if (guid_is_zero(guid)) return 0;
    guid_text(guid, out, size);
    return 1;
}

PsxSdlGamepad* psx_sdl_open_gamepad(int32_t id)
{
    const int i = index_of(id);
    if (i < 0) return nullptr;
    // SDL counts opens: opening a pad that is already open returns the same handle, and it stays
    // open until it has been closed as many times.
    return reinterpret_cast<PsxSdlGamepad*>(SDL_GameControllerOpen(i));
}

PsxSdlGamepad* psx_sdl_get_gamepad_from_id(int32_t id)
{
    if (id <= 0) return nullptr;
    // Finds a pad that is already open and adds no count, so the result must not be closed on its
    // own account.
    return reinterpret_cast<PsxSdlGamepad*>(SDL_GameControllerFromInstanceID(to_instance(id)));
}

void psx_sdl_close_gamepad(PsxSdlGamepad* gamepad)
{
    if (gamepad) SDL_GameControllerClose(pad(gamepad));
}

int psx_sdl_gamepad_connected(PsxSdlGamepad* gamepad)
{
    return gamepad && SDL_GameControllerGetAttached(pad(gamepad)) ? 1 : 0;
}

// -1 when the handle is null or SDL has no joystick behind it.
int32_t psx_sdl_gamepad_id(PsxSdlGamepad* gamepad)
{
    SDL_Joystick* j = gamepad ? SDL_GameControllerGetJoystick(pad(gamepad)) : nullptr;
    return j ? to_id(SDL_JoystickInstanceID(j)) : -1;
}

int psx_sdl_gamepad_guid(PsxSdlGamepad* gamepad, char* out, size_t size)
{
    if (!out || !size) return 0;
    out[0] = 0;
    SDL_Joystick* j = gamepad ? SDL_GameControllerGetJoystick(pad(gamepad)) : nullptr;
    if (!j) return 0;
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(j);
    if (guid_is_zero(guid)) return 0;
    guid_text(guid, out, size);
    return 1;
}

const char* psx_sdl_gamepad_name(PsxSdlGamepad* gamepad)
{
    // The string is SDL's and goes with the pad, so copy it if it must outlive the close.
    return gamepad ? SDL_GameControllerName(pad(gamepad)) : nullptr;
}

int psx_sdl_gamepad_button(PsxSdlGamepad* gamepad, int button)
{
    // The range is tested before the cast, so a number SDL2 has no button for reads as released.
    if (!gamepad || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return 0;
    return SDL_GameControllerGetButton(pad(gamepad), (SDL_GameControllerButton)button) ? 1 : 0;
}

// Sticks span -32768 to 32767 and triggers 0 to 32767. A result of 0 also stands for a null pad or
// unknown axis; psx_sdl_gamepad_has_axis tells these apart from a resting one.
int16_t psx_sdl_gamepad_axis(PsxSdlGamepad* gamepad, int axis)
{
    if (!gamepad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
    return SDL_GameControllerGetAxis(pad(gamepad), (SDL_GameControllerAxis)axis);
}

int psx_sdl_gamepad_has_axis(PsxSdlGamepad* gamepad, int axis)
{
    if (!gamepad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
    return SDL_GameControllerHasAxis(pad(gamepad), (SDL_GameControllerAxis)axis) ? 1 : 0;
}

int psx_sdl_gamepad_rumble(PsxSdlGamepad* gamepad, uint16_t low, uint16_t high, uint32_t ms)
{
    if (!gamepad) return 0;
    // A new call replaces the rumble in progress, and two zero strengths stop it.
    return SDL_GameControllerRumble(pad(gamepad), low, high, ms) == 0 ? 1 : 0;
}

int psx_sdl_gamepad_button_from_string(const char* name)
{
    if (!name || !*name) return PSX_GAMEPAD_INVALID;
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
    // SDL2's own names win. The list below is tried only after that, so a valid SDL3 name without
    // an SDL2 button is told apart from a misspelt one.
    if (b != SDL_CONTROLLER_BUTTON_INVALID) return (int)b;
    // SDL3's extra buttons 21..25
    static const char* const kSdl3Only[] = {"misc2", "misc3", "misc4", "misc5", "misc6"};
    for (const char* n : kSdl3Only)
        if (strcasecmp(name, n) == 0) return PSX_GAMEPAD_BUTTON_UNAVAILABLE;
    return PSX_GAMEPAD_INVALID;
}

int psx_sdl_gamepad_axis_from_string(const char* name)
{
    if (!name || !*name) return PSX_GAMEPAD_INVALID;
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name);
    return a == SDL_CONTROLLER_AXIS_INVALID ? PSX_GAMEPAD_INVALID : (int)a;
}

const char* psx_sdl_gamepad_string_for_button(int button)
{
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return nullptr;
    return SDL_GameControllerGetStringForButton((SDL_GameControllerButton)button);
}

const char* psx_sdl_gamepad_string_for_axis(int axis)
{
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return nullptr;
    return SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)axis);
}

int psx_sdl_haptic_ready(void)
{
    // Checking first keeps repeated calls from raising SDL's start count.
    if (SDL_WasInit(SDL_INIT_HAPTIC)) return 1;
    return SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 ? 1 : 0;
}

PsxSdlHaptic* psx_sdl_open_haptic_from_gamepad(PsxSdlGamepad* gamepad)
{
    SDL_Joystick* j = gamepad ? SDL_GameControllerGetJoystick(pad(gamepad)) : nullptr;
    if (!j) return nullptr;
    // Needs the haptic subsystem running, and gives null for a pad without force feedback. The pad
    // must stay open while the haptic is in use.
    return reinterpret_cast<PsxSdlHaptic*>(SDL_HapticOpenFromJoystick(j));
}

void psx_sdl_close_haptic(PsxSdlHaptic* haptic)
{
    // Closing also destroys the effects created on it, so their ids are void afterwards.
    if (haptic) SDL_HapticClose(hap(haptic));
}

uint32_t psx_sdl_haptic_features(PsxSdlHaptic* haptic)
{
    // Moves the two kinds to_sdl can build from SDL's bits to this layer's; other abilities of the
    // device are left out.
    if (!haptic) return 0;
    const unsigned int q = SDL_HapticQuery(hap(haptic));
    uint32_t out = 0;
    if (q & SDL_HAPTIC_CONSTANT) out |= PSX_HAPTIC_CONSTANT;
    if (q & SDL_HAPTIC_SPRING) out |= PSX_HAPTIC_SPRING;
    return out;
}

int psx_sdl_haptic_create_effect(PsxSdlHaptic* haptic, const PsxHapticEffect* effect)
{
    if (!haptic || !effect) return -1;
    SDL_HapticEffect e = to_sdl(*effect);
    const int id = SDL_HapticNewEffect(hap(haptic), &e);
    // Effect ids start at 0, so test for a negative value and not for zero.
    return id < 0 ? -1 : id;
}

int psx_sdl_haptic_update_effect(PsxSdlHaptic* haptic, int id, const PsxHapticEffect* effect)
{
    if (!haptic || !effect || id < 0) return 0;
    SDL_HapticEffect e = to_sdl(*effect);
    // SDL does not let an effect change its type, so the kind must be the one it was created with.
    return SDL_HapticUpdateEffect(hap(haptic), id, &e) == 0 ? 1 : 0;
}

int psx_sdl_haptic_run_effect(PsxSdlHaptic* haptic, int id, uint32_t iterations)
{
    if (!haptic || id < 0) return 0;
    return SDL_HapticRunEffect(hap(haptic), id, iterations) == 0 ? 1 : 0;
}

int psx_sdl_haptic_stop_effect(PsxSdlHaptic* haptic, int id)
{
    if (!haptic || id < 0) return 0;
    return SDL_HapticStopEffect(hap(haptic), id) == 0 ? 1 : 0;
}

int psx_sdl_haptic_stop_effects(PsxSdlHaptic* haptic)
{
    if (!haptic) return 0;
    return SDL_HapticStopAll(hap(haptic)) == 0 ? 1 : 0;
}

const char* psx_sdl_gamepad_name_for_id(int32_t id)
{
    const int i = index_of(id);
    // Works on a pad that has not been opened.
    return i >= 0 ? SDL_GameControllerNameForIndex(i) : nullptr;
}

int psx_sdl_gamepad_mapping(PsxSdlGamepad* gamepad, char* out, size_t size)
{
    if (!out || !size) return 0;
    out[0] = 0;
    char* m = gamepad ? SDL_GameControllerMapping(pad(gamepad)) : nullptr;
    if (!m) return 0;
    // Copied because SDL allocates the string for the caller, and it has to go back through
    // SDL_free. A small buffer cuts the text short and still returns 1.
    snprintf(out, size, "%s", m);
    SDL_free(m);
    return 1;
}

int psx_sdl_gamepad_has_gyro(PsxSdlGamepad* gamepad)
{
    return gamepad && SDL_GameControllerHasSensor(pad(gamepad), SDL_SENSOR_GYRO) ? 1 : 0;
}

int psx_sdl_gamepad_set_gyro(PsxSdlGamepad* gamepad, int on)
{
    if (!gamepad) return 0;
    // The sensor is off until enabled, so this has to come before psx_sdl_gamepad_gyro gives live
    // rates.
    return SDL_GameControllerSetSensorEnabled(pad(gamepad), SDL_SENSOR_GYRO, on ? SDL_TRUE : SDL_FALSE) == 0 ? 1 : 0;
}

int psx_sdl_gamepad_gyro(PsxSdlGamepad* gamepad, float rates[3])
{
    if (!gamepad || !rates) return 0;
    // The three rates are in radians per second, about the x, y and z axes.
    return SDL_GameControllerGetSensorData(pad(gamepad), SDL_SENSOR_GYRO, rates, 3) == 0 ? 1 : 0;
}

int32_t psx_sdl_attach_virtual_gamepad(void)
{
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    // The index is turned into an id at once, because it may shift when another device comes or
    // goes.
    return index < 0 ? -1 : to_id(SDL_JoystickGetDeviceInstanceID(index));
}

int psx_sdl_detach_virtual_gamepad(int32_t id)
{
    const int i = index_of(id);
    // The virtual test keeps a real pad's id from reaching the detach call; it gets 0 instead.
    return i >= 0 && SDL_JoystickIsVirtual(i) && SDL_JoystickDetachVirtual(i) == 0 ? 1 : 0;
}

} // extern "C"
