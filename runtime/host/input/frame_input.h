// The input steps of the VBlank frame: the player-1 button claim for
// single-button host hotkeys, the runtime-menu chord and the pad hotkeys
// that open the host's own screens, recovery of lost gamepads, the
// fast-forward key, lock and pad state, pads into the controller port, and
// rumble and JogCon force feedback back to the host pads. Emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Gamepad buttons (SDL numbering).
enum {
    PAD_SOUTH = 0, PAD_EAST = 1, PAD_WEST = 2, PAD_NORTH = 3, PAD_BACK = 4, PAD_GUIDE = 5, PAD_START = 6,
    PAD_LEFT_STICK = 7, PAD_RIGHT_STICK = 8, PAD_LEFT_SHOULDER = 9, PAD_RIGHT_SHOULDER = 10, PAD_DPAD_UP = 11,
    PAD_DPAD_DOWN = 12, PAD_DPAD_LEFT = 13, PAD_DPAD_RIGHT = 14,
};
enum { PAD_AXIS_LEFTX = 0, PAD_AXIS_LEFTY = 1 };
#define PAD_BIT(b) (1u << (b))

// Pad hotkey words: 1..99 a button + 1 held with Back, 100..111 a stick
// direction, 1000 none, above 1000 a mask (value - 1000) of buttons.
extern int32_t g_hotkey_pad_rewind;
extern int32_t g_hotkey_pad_save_state_menu;
extern int32_t g_hotkey_pad_fast_forward;
extern int32_t g_hotkey_pad_fast_forward_toggle;
// Bit per hotkey (0 rewind, 1 save-state menu, 2 fast forward, 3 toggle)
// that lets a single-button hotkey work without Back.
extern int32_t g_direct_shortcut_allowed;
// Player-1 buttons hidden from the game while they serve as hotkeys.
extern uint32_t g_p1_claimed_buttons;
extern uint32_t g_p1_claim_latched;
// Mod rumble requests, one per port.
typedef struct HostModRumble {
    int32_t small_on;
    int32_t large;
    int32_t active;
    uint32_t vblank;
} HostModRumble;
extern HostModRumble g_mod_rumble[2];
extern uint32_t g_rumble_vblank;

// B8: the claim. B9: chord, recovery and pad hotkey polls.
void frame_input_claim_buttons(void);
void frame_input_menu_steps(void);
void recover_disconnected_controllers(void);
void savestate_menu_poll_toggle_buttons(void);
void rewind_poll_toggle_buttons(void);
void fast_forward_toggle_poll_buttons(void);
// B11: pads into the controller port (netplay inactive).
void frame_input_controller_step(void);
// The sampling shared by B11 and the low-latency pass: pads, port-2
// release, holds.
void frame_input_sample_pads(void);
// B12.
void update_controller_rumble(void);
// Stops force feedback on both ports (pause loops).
void frame_input_stop_force_feedback(void);
// B16: the manual fast-forward flag.
int frame_input_manual_fast_forward(void);
// The keyboard Turbo key, counted only with input focus (or no window).
int frame_input_turbo_key_down(void);

// Forgets the edges, the rumble memory and the claim (tests, sessions).
void frame_input_reset(void);

#ifdef __cplusplus
}
#endif
