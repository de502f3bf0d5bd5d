// JogCon force feedback on a port's host wheel (a constant force and a
// spring through SDL haptic effects, each 120 ms so that a force that is
// not renewed ends by itself), the player's force-feedback switch and the
// mods' host-rumble request. The frame loop decides what to play each
// VBlank; this unit owns the haptic device of each port. Emulation thread.
#pragma once
#include <stdint.h>

#include "host/input/host_players.h"
#include "platform/psx_sdl_gamepad.h"

// One force-feedback command; 0 means none for either part.
struct PsxJogconFfb {
    int16_t constant;
    int16_t spring;
};

// Play (a command for a length in ms) and stop on one port's device.
struct PsxJogconHapticBackend {
    void* context;
    void (*play)(void* context, const PsxJogconFfb* command, uint32_t length_ms);
    void (*stop)(void* context);
};

constexpr uint32_t kJogconEffectMs = 120;

// True when at least one of the two effects exists; the block is cleared
// first. `gamepad` stands for its joystick.
bool psx_jogcon_haptic_open(PlayerFfb& block, PsxSdlGamepad* gamepad);
void psx_jogcon_haptic_close(PlayerFfb& block);
void psx_jogcon_haptic_backend(PsxJogconHapticBackend* out, PlayerFfb* block);
void ffb_play(PlayerFfb* block, const PsxJogconFfb* command, uint32_t length_ms);
void ffb_stop(PlayerFfb* block);
// Stops a playing effect through the back end and forgets the levels.
void jogcon_ffb_stop_playing(PlayerFfb& block);

extern int32_t g_jogcon_ffb;        // the player's switch
extern int32_t g_jogcon_ffb_invert; // reverses constant forces
void psx_jogcon_ffb_set_player_enabled(int on);
int psx_jogcon_ffb_player_enabled(void);

// The frame loop's rows for port `player`: open once per gamepad (marks the
// attempt; reports the effects found), play one effect kind, stop.
int jogcon_frame_haptic_open(int player, int* has_constant, int* has_spring);
void jogcon_frame_play(int player, int effect, int level, uint32_t ms);
void jogcon_frame_stop(int player);

// The SDL haptic calls the back end makes; tests put fakes in their place.
struct HostHapticCalls {
    int (*ready)(void);
    PsxSdlHaptic* (*open_from_gamepad)(PsxSdlGamepad* gamepad);
    void (*close)(PsxSdlHaptic* haptic);
    uint32_t (*features)(PsxSdlHaptic* haptic);
    int (*create_effect)(PsxSdlHaptic* haptic, const PsxHapticEffect* effect);
    int (*update_effect)(PsxSdlHaptic* haptic, int id, const PsxHapticEffect* effect);
    int (*run_effect)(PsxSdlHaptic* haptic, int id, uint32_t iterations);
    int (*stop_effect)(PsxSdlHaptic* haptic, int id);
    int (*stop_effects)(PsxSdlHaptic* haptic);
};
void host_haptic_calls_set(const HostHapticCalls* calls); // null: SDL's
