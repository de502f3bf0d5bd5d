// The frame's input steps: button claim, pad hotkeys, gamepad recovery,
// fast-forward input, pads into the controller port, rumble and JogCon
// force feedback.
#include "config/psx_switches.h"
#include "host/input/frame_input.h"
#include "core/boot_phase.h"

#include <stdio.h>
#include <stdlib.h>

#include "diagnostics/diag_hooks.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_events.h"
#include "host/input/host_ffb_neighbours.h"
#include "host/input/host_pad_neighbours.h"
#include "host/input/host_port_neighbours.h"
#include "host/input/host_mouse_neighbours.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/video/host_window.h"
#include "host/startup/session_flags.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"

extern "C" {
// Turns host pad and keyboard state into hotkey actions, fast-forward state and controller-port
// input, and sends the game's motor levels back to the host pads. Hotkey polls act on the press
// edge, which they remember between calls, so they must keep running to notice a release. The
// rumble update first checks whether a port's gamepad changed, then runs force feedback and rumble
// on that port's memory. The shared state is plain globals without locks, so these calls belong on
// one thread.
int32_t g_hotkey_pad_rewind = 1272;
int32_t g_hotkey_pad_save_state_menu = 2040;
int32_t g_hotkey_pad_fast_forward = 1528;
int32_t g_hotkey_pad_fast_forward_toggle = 0;
int32_t g_direct_shortcut_allowed;
uint32_t g_p1_claimed_buttons;
uint32_t g_p1_claim_latched;
HostModRumble g_mod_rumble[2];
uint32_t g_rumble_vblank;
}

namespace {


// Applied both to the buttons read and to the hotkey masks, so the two can be compared bit by bit.
constexpr uint32_t kButtonMask = (1u << 26) - 1;

// Edges of the pad hotkey polls.
bool s_savestate_was, s_rewind_was, s_ff_primary_was, s_ff_toggle_was;
// Shared by both ports, so a refresh made for one also delays the next retry for the other.
uint64_t last_retry_ms;
bool s_port2_overridden;

// Per-port rumble and force-feedback memory.
struct PortFeedback {
    uint8_t last_small = 0, last_large = 0;
    // Makes the first step count as a change even when both levels are zero.
    bool sent_once = false;
    bool refusal_reported = false;
    // Tried is kept apart from open so that a failed open is not repeated every frame.
    bool haptic_tried = false, haptic_open = false;
    bool effect_active = false;
    // This and last_spring serve only the trace, which prints when the effect changes.
    int last_constant = 0;
    uint32_t last_spring = 0;
    int32_t instance = -1; // the gamepad the flags above belong to
};
PortFeedback s_port[2];

// PSX_RUMBLE_TRACE, read once.
bool rumble_trace()
{
    return psx_switch(PSX_SW_RUMBLE_TRACE) != 0;
}

// Zero, negative values and 1000 all mean that no button is bound.
bool hotkey_set(int32_t code) { return code > 0 && code != 1000; }

uint32_t p1_buttons()
{
    // A closed gamepad reads as no buttons, which also lets go of the claim latch and the menu
    // chord.
    return host_pad_neighbours()->player_gamepad_open(0) ? host_pad_neighbours()->player_gamepad_buttons(0) & kButtonMask : 0;
}

bool pad_hotkey(int which, int32_t code)
{
    // The index follows the bits of g_direct_shortcut_allowed: 0 rewind, 1 save-state menu, 2 fast
    // forward, 3 toggle.
    return host_pad_neighbours()->player_gamepad_open(0) && hotkey_set(code) && host_pad_neighbours()->hotkey_shortcut_down(which, code);
}

// A new gamepad on the port gets its own haptic attempt and refusal notice.
void follow_gamepad(int port)
{
    PortFeedback& f = s_port[port];
    const int32_t id = host_pad_neighbours()->player_gamepad_open(port) ? host_pad_neighbours()->player_gamepad_instance(port) : -1;
    // A closed port is stored as -1, so a gamepad that closes and returns under the same instance
    // number still starts afresh, provided one step ran in between.
    if (id == f.instance) return;
    f.instance = id;
    f.haptic_tried = f.haptic_open = false;
    f.refusal_reported = false;
}

void jogcon_step(int port)
{
    PortFeedback& f = s_port[port];
    const bool jogcon = host_ffb_neighbours()->jogcon_ffb_enabled() && host_port_neighbours()->sio_get_pad_analog(port) == 2;
    if (!jogcon) {
        // The stop is sent once, on leaving an active effect, rather than in every idle frame.
        if (f.effect_active) host_ffb_neighbours()->jogcon_stop(port);
        f.effect_active = false;
        return;
    }
    uint8_t cmd = 0, strength = 0;
    host_port_neighbours()->sio_get_pad_jogcon_motor(port, &cmd, &strength);
    if (!f.haptic_tried && host_pad_neighbours()->player_device_kind(port) == 2) {
        // Set before the attempt, so a failure waits for another gamepad instead of being retried
        // on the next frame.
        f.haptic_tried = true;
        int constant = 0, spring = 0;
        if (host_ffb_neighbours()->jogcon_haptic_open(port, &constant, &spring)) {
            f.haptic_open = true;
            printf("kelvanite runtime: EXPERIMENTAL JogCon force feedback on slot %d (constant %s, spring %s)\n",
                   port + 1, constant ? "yes" : "no", spring ? "yes" : "no");
        }
    }
    const int mode = cmd & 0xF;
    // Scales the low four bits to 0..32767: strength 15 gives 32767 and strength 8 gives 17475.
    // The product stays well inside an int.
    const int level = (strength & 0xF) * 32767 / 15;
    int constant = 0;
    uint32_t spring = 0;
    if (mode == 0 || level == 0) {
        if (f.effect_active) host_ffb_neighbours()->jogcon_stop(port);
        f.effect_active = false;
    } else if (mode == 1 || mode == 2) {
        // Modes 1 and 2 push with the same force in opposite directions; the invert setting swaps
        // them.
        constant = mode == 1 ? level : -level;
        if (host_ffb_neighbours()->jogcon_ffb_invert()) constant = -constant;
        // Each play lasts 120 ms and is renewed on every step while the command stands, so the
        // effect is not meant to outlive the steps for long.
        host_ffb_neighbours()->jogcon_play(port, HOST_FFB_CONSTANT, constant, 120);
        f.effect_active = true;
    } else {
        // Modes 3 to 15 all end up here as a spring of the given level.
        spring = (uint32_t)level;
        host_ffb_neighbours()->jogcon_play(port, HOST_FFB_SPRING, level, 120);
        f.effect_active = true;
    }
    if (rumble_trace() && (constant != f.last_constant || spring != f.last_spring))
        printf("kelvanite ffb: slot=%d jogcon cmd=%u strength=%u constant=%d spring=%u host=%s\n", port + 1, cmd,
               strength, constant, spring, f.haptic_open ? "wheel" : "none");
    f.last_constant = constant;
    f.last_spring = spring;
}

void rumble_step(int port)
{
    PortFeedback& f = s_port[port];
    uint8_t small = 0, large = 0;
    host_port_neighbours()->sio_get_pad_rumble(port, &small, &large);
    const HostModRumble& mod = g_mod_rumble[port];
    // A request stamped 100 counts up to vblank 107 and is ignored from 108 on. The unsigned
    // difference stays right when the counter wraps.
    if (mod.active && g_rumble_vblank - mod.vblank <= 7) {
        if (mod.small_on) small = 255;
        // A mod can raise the game's level but not lower it: game 200 with mod 120 stays 200, and
        // a request of 300 is capped at 255.
        if (large < mod.large) large = (uint8_t)(mod.large > 255 ? 255 : mod.large);
    }
    const bool changed = !f.sent_once || small != f.last_small || large != f.last_large;
    if (host_pad_neighbours()->player_gamepad_open(port)) {
        // a non-zero level is re-sent to keep the effect alive; a change
        // to zero is sent once, which stops the motors
        if (changed || small || large) {
            const bool on = small || large;
            // Multiplying by 257 spreads 0..255 exactly over 0..65535, so 128 becomes 32896 and
            // 255 becomes 65535. The small motor is only on or off.
            if (host_pad_neighbours()->player_gamepad_rumble(port, (uint16_t)(large * 257), small ? 0xFFFF : 0, on ? 100 : 0) != 0 &&
                !f.refusal_reported) {
                // One notice per gamepad; follow_gamepad clears the flag when another one takes
                // the port.
                f.refusal_reported = true;
                fprintf(stderr, "kelvanite runtime: controller for slot %d rejected rumble: %s\n", port + 1,
                        psx_sdl_get_error());
            }
            if (rumble_trace() && changed) printf("kelvanite rumble: slot=%d small=%u large=%u\n", port + 1, small, large);
        }
    } else if (rumble_trace() && changed) {
        printf("kelvanite rumble: slot=%d small=%u large=%u host=none\n", port + 1, small, large);
    }
    // Remembered even without an open gamepad, so the trace reports changes only.
    f.last_small = small;
    f.last_large = large;
    f.sent_once = true;
}

// After the sampling: port 2 back to no buttons when an override drove it
// last time, then the environment's pad holds.
void release_port2_and_hold()
{
    if (s_port2_overridden) {
        host_port_neighbours()->sio_set_pad_state_slot(1, -1);
        s_port2_overridden = false;
    }
    host_port_neighbours()->env_pad_hold_apply();
}

} // namespace

extern "C" {

void frame_input_claim_buttons(void)
{
    const int32_t words[4] = {g_hotkey_pad_rewind, g_hotkey_pad_save_state_menu, g_hotkey_pad_fast_forward,
                              g_hotkey_pad_fast_forward_toggle};
    uint32_t claim = 0;
    for (int i = 0; i < 4; ++i) {
        if (!((g_direct_shortcut_allowed >> i) & 1)) continue;
        // While rewind is disabled or blocked its button is left to the game, since the hotkey
        // would do nothing.
        if (i == 0 && (!host_rewind_neighbours()->rewind_enabled() || host_rewind_neighbours()->rewind_title_blocked())) continue;
        if (words[i] <= 1000) continue;
        const uint32_t m = (uint32_t)(words[i] - 1000) & kButtonMask;
        // Only a mask with exactly one bit is claimed. The default 1272 gives 272, which is bits 4
        // and 8, so it claims nothing; 1256 would give 256 and claim bit 8.
        if (m && !(m & (m - 1))) claim |= m;
    }
    const uint32_t held = p1_buttons();
    // A claimed button that is still held stays hidden after its claim ends, until it is released.
    // Otherwise the game would see a press in the middle of the hold.
    g_p1_claim_latched = held & (claim | g_p1_claim_latched);
    g_p1_claimed_buttons = claim | g_p1_claim_latched;
}

void recover_disconnected_controllers(void)
{
    const uint64_t now = psx_sdl_get_ticks();
    for (int p = 0; p < 2; ++p) {
        if (host_pad_neighbours()->player_device_kind(p) != 2) continue;
        if (host_pad_neighbours()->player_gamepad_open(p)) {
            if (host_pad_neighbours()->player_gamepad_connected(p)) continue;
            fprintf(stderr, "kelvanite input: detached controller slot=%d instance=%d; recovering\n", p + 1,
                    host_pad_neighbours()->player_gamepad_instance(p));
            // A detached pad is handled at once, without the wait below, and starts the wait for
            // later retries. Returning here avoids a second refresh in the same call.
            last_retry_ms = now;
            host_pad_neighbours()->refresh_player_devices();
            return;
        }
        // A port set to a gamepad but without an open one retries at most every 500 ms.
        if (now - last_retry_ms > 499) {
            last_retry_ms = now;
            host_pad_neighbours()->refresh_player_devices();
            return;
        }
    }
}

void savestate_menu_poll_toggle_buttons(void)
{
    const bool down = pad_hotkey(1, g_hotkey_pad_save_state_menu);
    // The press edge matters: a held button would otherwise open and close the menu on alternate
    // frames.
    if (down && !s_savestate_was && !host_rewind_neighbours()->rewind_is_open()) {
        host_mouse_neighbours()->local_mouse_reset();
        if (savestate_menu_open) {
            savestate_menu_set_open(0);
            host_menu_neighbours()->osd_push("Save states closed", 800);
        } else {
            savestate_menu_ignore_toggle_release = 1;
            savestate_menu_open_key = 0;
            savestate_menu_set_open(1);
        }
    }
    // Updated even when the press was refused, so a button held while the rewind screen closes
    // does nothing until it is pressed again.
    s_savestate_was = down;
}

void rewind_poll_toggle_buttons(void)
{
    const bool down = pad_hotkey(0, g_hotkey_pad_rewind);
    if (down && !s_rewind_was && !host_rewind_neighbours()->rewind_is_open()) {
        host_mouse_neighbours()->local_mouse_reset();
        host_rewind_neighbours()->rewind_toggle();
    }
    // Recorded after a refused press too, for the same reason as in the save-state poll.
    s_rewind_was = down;
}

int frame_input_turbo_key_down(void)
{
    // Checked before the keyboard is read, so a key held while another window has the focus does
    // not count.
    if (!host_window_focused_or_absent()) return 0;
    return host_menu_neighbours()->keymap_down(HOST_KEY_TURBO, psx_sdl_get_keyboard_state(nullptr), psx_sdl_get_mod_state()) != 0;
}

void fast_forward_toggle_poll_buttons(void)
{
    const bool toggle = pad_hotkey(3, g_hotkey_pad_fast_forward_toggle);
    const bool primary = frame_input_turbo_key_down() || pad_hotkey(2, g_hotkey_pad_fast_forward);
    bool flipped = false;
    // In toggle mode a press of the hold key flips the lock. It is passed over while the toggle
    // hotkey is down, because two flips in one frame would cancel out.
    if (g_fast_forward_toggle_mode && primary && !s_ff_primary_was && !toggle) {
        fast_forward_toggle_flip();
        flipped = true;
    }
    if (!flipped && toggle && !s_ff_toggle_was) fast_forward_toggle_flip();
    s_ff_primary_was = primary;
    s_ff_toggle_was = toggle;
}

void frame_input_menu_steps(void)
{
    const uint32_t b = p1_buttons();
    const bool chord = (b & PAD_BIT(PAD_BACK)) && (b & PAD_BIT(PAD_LEFT_STICK));
    if (chord && !runtime_menu_chord_was && host_window_focused_or_absent() && !savestate_menu_open &&
        !host_rewind_neighbours()->rewind_is_open())
        host_menu_neighbours()->runtime_menu_open();
    // Stored whatever the outcome, so a chord refused for lack of focus does not open the menu
    // later while still held.
    runtime_menu_chord_was = chord;
    // Runs before the polls so that they read the devices as refreshed in this frame.
    recover_disconnected_controllers();
    savestate_menu_poll_toggle_buttons();
    rewind_poll_toggle_buttons();
    fast_forward_toggle_poll_buttons();
}

int frame_input_manual_fast_forward(void)
{
    if (g_manual_turbo_latched) return 1;
    // In toggle mode holding the key does not count; its press has already flipped the latch
    // tested above.
    if (g_fast_forward_toggle_mode) return 0;
    if (frame_input_turbo_key_down()) return 1;
    return pad_hotkey(2, g_hotkey_pad_fast_forward);
}

void frame_input_sample_pads(void)
{
    host_port_neighbours()->sample_pad_into_sio();
    release_port2_and_hold();
}

void frame_input_controller_step(void)
{
    const bool many = host_pad_neighbours()->offline_pad_count() > 2;
    // More than two pads need the multitap, which is switched on only once the game has started
    // and only if it is not on yet.
    if (many && psx_game_started() && !host_port_neighbours()->sio_get_multitap()) {
        host_port_neighbours()->sio_set_multitap(1);
        for (int port = 0; port < 2; ++port) {
            if (!host_port_neighbours()->sio_pad_on_multitap(port) || host_port_neighbours()->sio_get_multitap_analog()) continue;
            host_port_neighbours()->sio_set_pad_config_capable(port, 0);
            // Without multitap analog support the port is made digital, with both sticks centred
            // at 128.
            host_port_neighbours()->sio_set_pad_analog(port, 0, 128, 128, 128, 128);
        }
    }
    // Read again after the attempt above, so it reports a multitap that is wanted but still off,
    // as before the game starts.
    const bool multitap_missing = many && !host_port_neighbours()->sio_get_multitap();
    host_port_neighbours()->mod_controller_source_begin_frame();
    // When the self-check replays recorded input, live sampling and the environment's holds are
    // both left out so they cannot alter it.
    if (!host_rewind_neighbours()->selfcheck_replay_input()) {
        if (g_headless) {
            uint16_t word = 0xFFFF;
            if (host_rewind_neighbours()->selfcheck_mash_override(&word)) {
                if (host_port_neighbours()->apply_input_override_to_sio(word)) s_port2_overridden = true;
            } else {
                // A headless run without an override leaves both ports with no buttons.
                host_port_neighbours()->sio_set_pad_state_slot(0, -1);
                host_port_neighbours()->sio_set_pad_state_slot(1, -1);
            }
        } else {
            host_port_neighbours()->sample_pad_into_sio();
        }
        release_port2_and_hold();
    }
    host_rewind_neighbours()->selfcheck_finish_frame(multitap_missing);
}

void update_controller_rumble(void)
{
    // With tracing on, a headless run still works through the levels so they can be printed.
    if (g_headless && !rumble_trace()) return;
    ++g_rumble_vblank;
    for (int port = 0; port < 2; ++port) {
        // Must come first: it clears the flags that the haptic attempt and the refusal notice
        // below depend on.
        follow_gamepad(port);
        jogcon_step(port);
        rumble_step(port);
    }
}

void frame_input_stop_force_feedback(void)
{
    for (int port = 0; port < 2; ++port) {
        PortFeedback& f = s_port[port];
        if (f.effect_active) host_ffb_neighbours()->jogcon_stop(port);
        // The haptic flags stay as they are, so the next update can play effects again without
        // reopening the device.
        f.effect_active = false;
        f.last_constant = 0;
        f.last_spring = 0;
    }
}

void frame_input_reset(void)
{
    s_savestate_was = s_rewind_was = s_ff_primary_was = s_ff_toggle_was = false;
    last_retry_ms = 0;
    s_port2_overridden = false;
    // This forgets active effects without stopping them, so frame_input_stop_force_feedback has to
    // run first if one may be playing.
    for (PortFeedback& f : s_port) f = PortFeedback{};
    g_p1_claimed_buttons = g_p1_claim_latched = 0;
    g_rumble_vblank = 0;
    for (HostModRumble& m : g_mod_rumble) m = HostModRumble{};
}

} // extern "C"
