// The nested pause loops: host pause, save-state panel, rewind browser and
// runtime menu, each keeping the window alive and redrawing the last
// picture until its condition ends.
#include <stdio.h>

#include "diagnostics/diag_hooks.h"
#include "host/audio/audio_output.h"
#include "host/input/injected_pad.h"
#include "host/input/frame_input.h"
#include "host/frame/host_events.h"
#include "host/input/host_pad_neighbours.h"
#include "host/probes/host_perf_neighbours.h"
#include "host/input/host_mouse_neighbours.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/video/host_window.h"
#include "host/startup/session_flags.h"
#include "host/present/sw_present.h"
#include "platform/psx_sdl_audio.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"

namespace {


// Pad navigation memory of the save-state panel.
int held_dir;
// Time of the last cursor step, in psx_sdl_get_ticks milliseconds; together with held_dir it sets
// the repeat rate of a held direction.
uint64_t last_step_ms;
// Button states of the previous pass. panel_pad acts on a button only when its flag here is still
// false, so holding it fires once.
bool prev_toggle, prev_load, prev_save, prev_cancel;

void clear_panel_pad_memory()
{
    held_dir = 0;
    last_step_ms = 0;
    prev_toggle = prev_load = prev_save = prev_cancel = false;
}

// Shared opening of all four loops. It marks the heartbeat as paused, and resume_actions takes
// that back, so a loop that calls this must also end there.
void loop_entry()
{
    host_mouse_neighbours()->local_mouse_begin(host_window(), 0);
    host_mouse_neighbours()->local_mouse_reset();
    host_mouse_neighbours()->ps_mouse_release();
    freeze_heartbeat_set_paused(1);
}

// Keeps a waiting loop from spinning: 8 ms allows at most about 125 passes a second, while
// headless runs wait only 1 ms.
void loop_sleep() { psx_sdl_delay(g_headless ? 1 : 8); }

// Does nothing without an open audio device. The host pause and the runtime menu stop the device;
// the save-state panel and the rewind browser leave it running.
void pause_audio(int paused)
{
    if (sdl_audio_device) psx_sdl_audio_set_paused(sdl_audio_device, paused);
}

// reset_frame is true for the host pause and the runtime menu, the two loops that stop the audio
// device. The panel and the rewind browser skip the presentation and audio resets after the
// return.
void resume_actions(bool reset_frame)
{
    freeze_heartbeat_set_paused(0);
    host_mouse_neighbours()->local_mouse_reset();
    host_mouse_neighbours()->ps_mouse_input_reset();
    savestate_input_guard_arm();
    if (!reset_frame) return;
    present_session_reset();
    host_perf_neighbours()->dynres_hold(2000);
    g_audio_cycle_resync = 1;
}

// Quit and gamepad hot-plugging, which every loop handles alike; injected
// buttons are followed here too, so a release during a pause is not lost.
bool common_event(const PsxEvent& e)
{
    injected_pad_note(&e);
    switch (e.type) {
    case PSX_EVENT_QUIT: host_exit_orderly("sdl_window_close", 0); return true;
    case PSX_EVENT_GAMEPAD_ADDED: host_pad_neighbours()->refresh_player_devices(); return true;
    case PSX_EVENT_GAMEPAD_REMOVED:
        // The event's own device is not looked at: both players are closed first and the devices
        // are then refreshed, whichever pad was removed.
        host_pad_neighbours()->close_player(0);
        host_pad_neighbours()->close_player(1);
        host_pad_neighbours()->refresh_player_devices();
        return true;
    // False means nothing matched. The panel, rewind and menu loops then try the event as one of
    // their own keys; the host pause loop ignores the result.
    default: return false;
    }
}

// With no pad open this is 0, so to the menu loop an unplugged pad looks like one with every
// button released.
uint32_t pad_buttons()
{
    return host_pad_neighbours()->player_gamepad_open(0) ? host_pad_neighbours()->player_gamepad_buttons(0) : 0;
}

bool held(uint32_t buttons, int b) { return (buttons & PAD_BIT(b)) != 0; }

bool chord_held(uint32_t b) { return held(b, PAD_BACK) && held(b, PAD_LEFT_STICK); }

void close_panel_with_message()
{
    savestate_menu_set_open(0);
    host_menu_neighbours()->osd_push("Save states closed", 800);
}

void panel_key(const PsxKeyboardEvent& k)
{
    if (k.key >= PSX_KEY_1 && k.key <= PSX_KEY_9) {
        // The slot index counts from zero: keys 1 to 9 pick slots 0 to 8, so key 3 gives 2.
        savestate_menu_slot = k.key - PSX_KEY_1;
        savestate_menu_set_open(1);
    } else if (k.key == PSX_KEY_0 || k.key == PSX_KEY_MINUS || k.key == PSX_KEY_EQUALS) {
        // Continues the number row: 0, minus and equals pick slots 9, 10 and 11.
        savestate_menu_slot = k.key == PSX_KEY_0 ? 9 : k.key == PSX_KEY_MINUS ? 10 : 11;
        savestate_menu_set_open(1);
    } else if (host_key_matches(HOST_KEY_SAVE_STATE_MENU, &k) || k.key == PSX_KEY_ESCAPE ||
               k.key == PSX_KEY_BACKSPACE) {
        close_panel_with_message();
    } else if (k.key == PSX_KEY_LEFT || k.key == PSX_KEY_UP) {
        savestate_menu_move(-1);
    } else if (k.key == PSX_KEY_RIGHT || k.key == PSX_KEY_DOWN) {
        savestate_menu_move(1);
    } else if (k.key == PSX_KEY_RETURN || k.key == PSX_KEY_SPACE) {
        // An argument of 1 saves and 0 loads, as with the S and L keys below. Return or Space
        // alone therefore loads, and Shift must be held to save.
        savestate_menu_submit((k.mod & PSX_KMOD_SHIFT) ? 1 : 0);
    } else if (k.key == PSX_KEY_L) {
        savestate_menu_submit(0);
    } else if (k.key == PSX_KEY_S) {
        savestate_menu_submit(1);
    }
}

void panel_pad(uint64_t now)
{
    if (!host_pad_neighbours()->player_gamepad_open(0)) {
        // Forgets what was held, so a pad that comes back starts with no button counted as down.
        clear_panel_pad_memory();
        return;
    }
    const uint32_t b = host_pad_neighbours()->player_gamepad_buttons(0);
    const int lx = host_pad_neighbours()->player_gamepad_axis(0, PAD_AXIS_LEFTX);
    // Up counts as left and down as right, as with the arrow keys. Stick values from -16000 to
    // 16000 are ignored, so a stick slightly off centre does not move the cursor.
    const bool prev = held(b, PAD_DPAD_LEFT) || held(b, PAD_DPAD_UP) || lx < -16000;
    const bool next = held(b, PAD_DPAD_RIGHT) || held(b, PAD_DPAD_DOWN) || lx > 16000;
    const bool load = held(b, PAD_SOUTH), save = held(b, PAD_WEST), cancel = held(b, PAD_EAST);
    const bool hot = host_pad_neighbours()->hotkey_shortcut_down(1, g_hotkey_pad_save_state_menu) != 0;
    bool toggle_edge = false;
    // While the flag is set, the shortcut makes no edge, and the first pass that finds it released
    // clears the flag. Otherwise a shortcut still held as the panel opens could count as a press
    // and close it again.
    if (savestate_menu_ignore_toggle_release) {
        if (!hot) savestate_menu_ignore_toggle_release = 0;
    } else {
        toggle_edge = hot && !prev_toggle;
    }
    prev_toggle = hot;
    if (load && !prev_load) savestate_menu_submit(0);
    // The open flag is read again here and in the next test because the submit before it may have
    // closed the panel.
    if (save && !prev_save && savestate_menu_open) savestate_menu_submit(1);
    if (((cancel && !prev_cancel) || toggle_edge) && savestate_menu_open) close_panel_with_message();
    prev_load = load;
    prev_save = save;
    prev_cancel = cancel;

    const int dir = next ? 1 : prev ? -1 : 0;
    if (!dir) {
        // Letting go clears the direction, so two quick taps the same way step twice even within
        // the repeat time.
        held_dir = 0;
    } else if (dir != held_dir || now - last_step_ms > 159) {
        // A new direction steps at once, and a held one again after more than 159 ms: a step at
        // 1000 is followed by one on the first pass at 1160 or later.
        savestate_menu_move(dir);
        held_dir = dir;
        last_step_ms = now;
    }
}

} // namespace

extern "C" {

void rewind_pause_present(void) { sw_present_redraw_hold(); }

void host_pause_redraw(void)
{
    host_rewind_neighbours()->rewind_present_tick(psx_sdl_get_ticks());
    if (host_gl_present_neighbours()->gl_active()) {
        host_gl_cadence_neighbours()->gl_set_interpolation_suspended(1);
        // A zero from the hold call means there was no last picture to show, so a blank one is
        // presented instead.
        if (!host_gl_present_neighbours()->gl_present_hold_last()) host_gl_present_neighbours()->gl_present_blank();
    } else if (host_vk_neighbours()->vk_active()) {
        host_vk_neighbours()->vk_present_blank();
    } else {
        rewind_pause_present();
    }
}

// Runs until the pause depth is back to 0, so nested pauses must all be released. Headless passes
// skip events and redraw but still run host_pause_service.
void host_pause_loop(void)
{
    loop_entry();
    pause_audio(1);
    while (psx_host_pause_depth() > 0) {
        if (!g_headless) {
            PsxEvent e;
            while (psx_sdl_poll_event(&e)) {
                // The mouse and then the input sink see each event first and may use it up;
                // common_event gets only what they leave.
                if (host_mouse_neighbours()->local_mouse_event(&e)) continue;
                if (host_pad_neighbours()->input_sink_dispatch(&e)) continue;
                common_event(e);
            }
        }
        host_pause_service();
        if (!g_headless) host_pause_redraw();
        // No frame completes while this loop runs, so each pass beats the watchdog itself;
        // otherwise a long pause could be taken for a hang.
        starvation_watchdog_heartbeat();
        loop_sleep();
    }
    pause_audio(0);
    resume_actions(true);
}

void savestate_menu_host_pause_loop(void)
{
    // Frames, and with them the rumble update, stand still while the panel is open, so an effect
    // in progress has to be stopped here.
    frame_input_stop_force_feedback();
    loop_entry();
    while (savestate_menu_open) {
        PsxEvent e;
        while (psx_sdl_poll_event(&e)) {
            if (host_mouse_neighbours()->local_mouse_event(&e) || common_event(e)) continue;
            // The key that opened the panel is ignored until its release clears
            // savestate_menu_open_key, or the opening press could act as a panel command.
            if (e.type == PSX_EVENT_KEY_DOWN && !e.key.repeat && e.key.key != savestate_menu_open_key) {
                panel_key(e.key);
            } else if (e.type == PSX_EVENT_KEY_UP && e.key.key == savestate_menu_open_key) {
                savestate_menu_open_key = 0;
            }
            // Once the panel is closed, later events stay queued for the next poll instead of
            // being taken as panel keys.
            if (!savestate_menu_open) break;
        }
        if (savestate_menu_open) panel_pad(psx_sdl_get_ticks());
        host_pause_redraw();
        starvation_watchdog_heartbeat();
        loop_sleep();
    }
    resume_actions(false);
}

// Combines keyboard, mapped pad word and raw gamepad, so any one of them is enough. It passes on
// held states, not presses, along with the time, and leaves edges and repeats to rewind_nav_held.
void rewind_poll_nav(uint64_t now)
{
    const uint8_t* keys = psx_sdl_get_keyboard_state(nullptr);
    bool left = false, right = false, confirm = false, cancel = false;
    if (keys) {
        left = keys[PSX_SCANCODE_LEFT];
        right = keys[PSX_SCANCODE_RIGHT];
        confirm = keys[PSX_SCANCODE_RETURN] || keys[PSX_SCANCODE_SPACE];
        cancel = keys[PSX_SCANCODE_ESCAPE] || keys[PSX_SCANCODE_BACKSPACE];
    }
    const int kind = host_pad_neighbours()->player_device_kind(0);
    if (kind == 1 || kind == 2) {
        // active-low console buttons: Left 7, Right 5, Cross 14; Select 0, R3 2, Circle 13
        const uint16_t w = kind == 1 ? host_pad_neighbours()->keybinds_pad_word(keys, 1) : host_pad_neighbours()->player_mapped_pad_word(0);
        // A pressed button reads as 0: with Left alone held the word is 0xFF7F, and 0xFF7F &
        // 0x0080 is 0, so left becomes true.
        left = left || !(w & 0x0080);
        right = right || !(w & 0x0020);
        confirm = confirm || !(w & 0x4000);
        cancel = cancel || !(w & 0x0001) || !(w & 0x0004) || !(w & 0x2000);
    }
    // Read in addition to the mapped word, so these fixed buttons steer the browser however the
    // pad is mapped.
    if (host_pad_neighbours()->player_gamepad_open(0)) {
        const uint32_t b = host_pad_neighbours()->player_gamepad_buttons(0);
        const int lx = host_pad_neighbours()->player_gamepad_axis(0, PAD_AXIS_LEFTX);
        left = left || held(b, PAD_DPAD_LEFT) || lx < -16000;
        right = right || held(b, PAD_DPAD_RIGHT) || lx > 16000;
        confirm = confirm || held(b, PAD_SOUTH);
        cancel = cancel || held(b, PAD_EAST) || held(b, PAD_BACK) || held(b, PAD_RIGHT_STICK);
    }
    host_rewind_neighbours()->rewind_nav_held(left, right, confirm, cancel, now);
}

void rewind_host_pause_loop(void)
{
    frame_input_stop_force_feedback();
    loop_entry();
    // Headless passes poll no events and redraw nothing; only navigation and the watchdog run.
    if (g_headless) {
        while (host_rewind_neighbours()->rewind_is_open()) {
            rewind_poll_nav(psx_sdl_get_ticks());
            starvation_watchdog_heartbeat();
            psx_sdl_delay(1);
        }
    } else {
        while (host_rewind_neighbours()->rewind_is_open()) {
            PsxEvent e;
            while (psx_sdl_poll_event(&e)) {
                if (host_mouse_neighbours()->local_mouse_event(&e) || common_event(e)) continue;
                if (e.type == PSX_EVENT_KEY_DOWN && !e.key.repeat && host_key_matches(HOST_KEY_REWIND, &e.key))
                    host_rewind_neighbours()->rewind_toggle();
            }
            // An event may have closed the browser, and leaving here avoids a navigation step and
            // a redraw after that.
            if (!host_rewind_neighbours()->rewind_is_open()) break;
            rewind_poll_nav(psx_sdl_get_ticks());
            host_pause_redraw();
            starvation_watchdog_heartbeat();
            loop_sleep();
        }
    }
    resume_actions(false);
}

void runtime_menu_host_loop(void)
{
    loop_entry();
    pause_audio(1);
    // Paired by index with menu_codes, East giving 1 and South 6, the same codes the keys produce
    // below. The pad loop counts to 6, so both arrays must keep that length.
    const int menu_buttons[] = {PAD_EAST, PAD_DPAD_UP, PAD_DPAD_DOWN, PAD_DPAD_LEFT, PAD_DPAD_RIGHT, PAD_SOUTH};
    const int menu_codes[] = {1, 2, 3, 4, 5, 6};
    // Sampled before the first pass, so a button or chord still held from opening the menu does
    // nothing until it is released and pressed again.
    uint32_t was = pad_buttons();
    bool chord_was = chord_held(was);
    while (host_menu_neighbours()->runtime_menu_is_open()) {
        if (!g_headless) {
            PsxEvent e;
            while (psx_sdl_poll_event(&e)) {
                if (host_mouse_neighbours()->local_mouse_event(&e)) continue;
                if (e.type == PSX_EVENT_QUIT) {
                    // Quit is caught ahead of common_event so that the menu is closed before the
                    // exit begins.
                    host_menu_neighbours()->runtime_menu_close();
                    host_exit_orderly("sdl_window_close", 0);
                }
                if (common_event(e) || e.type != PSX_EVENT_KEY_DOWN) continue;
                const PsxKeyboardEvent& k = e.key;
                if (!k.repeat && host_key_matches(HOST_KEY_OPEN_LAUNCHER, &k)) {
                    host_menu_neighbours()->runtime_menu_close();
                    continue;
                }
                int code = 0;
                if (k.key == PSX_KEY_BACKSPACE || k.key == PSX_KEY_ESCAPE) code = 1;
                else if (k.key == PSX_KEY_RETURN || k.key == PSX_KEY_SPACE) code = 6;
                else if (k.key == PSX_KEY_RIGHT) code = 5;
                else if (k.key == PSX_KEY_LEFT) code = 4;
                else if (k.key == PSX_KEY_DOWN) code = 3;
                else if (k.key == PSX_KEY_UP) code = 2;
                // Key repeats are passed on and marked as such, while the pad below sends first
                // presses only.
                if (code) host_menu_neighbours()->runtime_menu_input(code, k.repeat);
            }
        }
        const uint32_t b = pad_buttons();
        const bool chord = chord_held(b);
        // The chord wins over single buttons: in the pass where it closes the menu, no button code
        // is sent.
        if (chord && !chord_was) {
            host_menu_neighbours()->runtime_menu_close();
        } else {
            for (int i = 0; i < 6; ++i)
                if (held(b, menu_buttons[i]) && !held(was, menu_buttons[i])) host_menu_neighbours()->runtime_menu_input(menu_codes[i], 0);
        }
        was = b;
        chord_was = chord;
        if (!g_headless || g_headless_opengl) host_pause_redraw();
        starvation_watchdog_heartbeat();
        loop_sleep();
    }
    // Leaves the chord's current state behind for the next check; with false there, a chord still
    // held would look like a new press.
    runtime_menu_chord_was = chord_held(pad_buttons());
    pause_audio(0);
    resume_actions(true);
}

} // extern "C"
