// The event drain and the keyboard hotkeys.
#include "config/psx_switches.h"
#include "host/frame/host_events.h"

#include <stdio.h>
#include <stdlib.h>

#include "diagnostics/diag_hooks.h"
#include "host/frame/frame_pacing.h"
#include "host/input/host_pad_neighbours.h"
#include "host/input/injected_pad.h"
#include "host/startup/host_session_neighbours.h"
#include "host/video/host_window_neighbours.h"
#include "host/input/host_mouse_neighbours.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/video/host_window.h"
#include "host/video/video_live.h"
#include "host/video/video_state.h"
#include "core/psx_state_hooks.h"

extern "C" {
// Holds -1 until the first toggle, so the environment switch decides up to then. Nothing in this
// file sets it back to -1.
int32_t s_fps_telemetry_enabled = -1;
uint64_t s_fps_last_time;
uint64_t s_fps_last_frame;
char s_fps_base_title[256];
}

namespace {


// PSX_FPS_TELEMETRY, read once; null when absent.
const char* env_fps_telemetry()
{
    return psx_switch_text(PSX_SW_FPS_TELEMETRY);
}

// Looks at the Ctrl bits alone, so Ctrl+Shift+C counts as well. The chord is fixed here and
// doesn't come from the key map.
bool is_ctrl_c(const PsxKeyboardEvent& k) { return k.key == PSX_KEY_C && (k.mod & PSX_KMOD_CTRL); }

bool netplay_on() { return psx_netplay_active() != 0; }

// Ctrl+C: a title with several discs goes on to its next disc (after the
// last, the first again); one disc is re-inserted. Held, the key changes
// no further disc.
void disc_key(bool repeat)
{
    const int count = host_drive_neighbours()->disc_tray_disc_count();
    if (count >= 2) {
        if (repeat) return;
        // Disc numbers start at 1. With three discs, disc 1 gives 1 % 3 + 1 = 2 and disc 3 gives 3
        // % 3 + 1 = 1, which is the wrap to the first.
        const int next = host_drive_neighbours()->disc_tray_mounted_disc() % count + 1;
        if (host_drive_neighbours()->disc_tray_cycle(next, 2) != 0) host_menu_neighbours()->osd_push("Disc unavailable. Check files and choose again.", 5000);
        return;
    }
    if (host_drive_neighbours()->disc_tray_cycle(0, 2) != 0)
        host_menu_neighbours()->osd_push("Disc changes are unavailable in this game mode.", 1500);
    else
        host_menu_neighbours()->osd_push("CD reinsert", 1500);
}

// Runs for first presses and for key repeats, so a held key keeps moving the volume in steps of 5.
// The repeat path hands over whatever key is held, so a key that is neither binding must fall
// through without effect.
void volume_step(const PsxKeyboardEvent& k)
{
    if (host_key_matches(HOST_KEY_VOLUME_UP, &k))
        host_menu_neighbours()->volume_adjust(5);
    else if (host_key_matches(HOST_KEY_VOLUME_DOWN, &k))
        host_menu_neighbours()->volume_adjust(-5);
}

void toggle_savestate_menu(const PsxKeyboardEvent& k)
{
    host_mouse_neighbours()->local_mouse_reset();
    // The rewind panel and the save-state menu exclude each other: while rewind is open the key
    // does nothing beyond the mouse reset above.
    if (host_rewind_neighbours()->rewind_is_open()) return;
    if (savestate_menu_open) {
        savestate_menu_set_open(0);
        host_menu_neighbours()->osd_push("Save states closed", 800);
        return;
    }
    // The opening key and the ignore flag are stored before the menu opens, so both are already in
    // place when it becomes active.
    savestate_menu_open_key = k.key;
    savestate_menu_ignore_toggle_release = 1;
    savestate_menu_set_open(1);
}

void toggle_scanlines()
{
    g_video.scanlines = !g_video.scanlines;
    host_gl_present_neighbours()->gl_set_scanlines(g_video.scanlines, g_video.scanline_strength);
    host_menu_neighbours()->osd_push(g_video.scanlines ? "Scanlines on" : "Scanlines off", 1200);
}

void toggle_fullscreen()
{
    // Any fullscreen mode goes back to 0, windowed. From windowed, the remembered mode is used: a
    // stored 2 gives 2, while a stored 0 names no fullscreen mode and gives 1.
    const int target = host_window_neighbours()->window_fullscreen_mode() == 0 ? (g_video.fullscreen ? g_video.fullscreen : 1) : 0;
    // A refused switch returns before the cadence and the saved setting are touched, so both keep
    // describing the mode still in force.
    if (host_window_neighbours()->window_fullscreen_set(target) != 0) {
        host_menu_neighbours()->osd_push("Fullscreen change failed", 1500);
        return;
    }
    // Must follow the switch, so that the cadence is worked out for the window as it is now.
    apply_present_cadence();
    log_present_cadence();
    // the choice outlives the run
    psx_video_persist_fullscreen(target);
    host_menu_neighbours()->osd_push(target ? "Fullscreen" : "Windowed", 1500);
}

// A key press that is not a repeat; false ends the drain (netplay exit).
bool key_press(const PsxKeyboardEvent& k)
{
    // The menu may decline to open by returning 0. The key then isn't used up and goes on to the
    // tests below.
    if (host_key_matches(HOST_KEY_OPEN_LAUNCHER, &k) && !savestate_menu_open && !host_rewind_neighbours()->rewind_is_open() &&
        host_menu_neighbours()->runtime_menu_open())
        return true;
    // Tested ahead of the chain below, so an action there that is bound to Escape can't hide the
    // way out of a netplay session. Without netplay, Escape is an ordinary key and reaches the
    // chain.
    if (k.key == PSX_KEY_ESCAPE && netplay_on()) {
        host_netplay_neighbours()->netplay_soft_exit("netplay_escape");
        return false;
    }
    // One press runs at most one action of this chain. If the key map gives two of them the same
    // key, the earlier branch wins.
    if (host_key_matches(HOST_KEY_REWIND, &k)) {
        host_mouse_neighbours()->local_mouse_reset();
        host_rewind_neighbours()->rewind_toggle();
    } else if (host_key_matches(HOST_KEY_SAVE_STATE_MENU, &k)) {
        toggle_savestate_menu(k);
    } else if (is_ctrl_c(k)) {
        disc_key(false);
    } else if (host_key_matches(HOST_KEY_TURBO_TOGGLE, &k)) {
        fast_forward_toggle_flip();
    } else if (host_key_matches(HOST_KEY_CAPTURE_MARK, &k)) {
        host_menu_neighbours()->osd_push("Capture mark needs a debug-tools build", 2000);
    } else if (host_key_matches(HOST_KEY_DISPLAY_PERF, &k)) {
        fps_readout_toggle();
    } else if (host_key_matches(HOST_KEY_SCANLINES, &k)) {
        toggle_scanlines();
    } else if (host_key_matches(HOST_KEY_VOLUME_UP, &k) || host_key_matches(HOST_KEY_VOLUME_DOWN, &k)) {
        volume_step(k);
    } else if (host_key_matches(HOST_KEY_FULLSCREEN, &k)) {
        toggle_fullscreen();
    }
    return true;
}

} // namespace

extern "C" {

int host_key_matches(int action, const PsxKeyboardEvent* key)
{
    // A null event matches nothing. Key code and scancode are both passed on, so the key map can
    // match by either one.
    return key && host_menu_neighbours()->keymap_match_event(action, key->key, key->scancode, key->mod) != 0;
}

void host_exit_orderly(const char* origin, int code)
{
    // The origin is recorded before anything is torn down. The flushes come after the shut-down so
    // that text it prints is written out too.
    psx_crash_trace_set_exit_origin(origin);
    host_session_neighbours()->shutdown_runtime();
    fflush(stdout);
    fflush(stderr);
    exit(code);
}

void fps_readout_reset_title_state(void)
{
    // The on/off choice itself is left alone, so it survives a session reset.
    s_fps_base_title[0] = 0;
    s_fps_last_frame = 0;
    s_fps_last_time = 0;
}

void fps_readout_toggle(void)
{
    const char* env = env_fps_telemetry();
    int next;
    // Undecided and with no switch in the environment, the readout counts as off, so the first
    // press turns it on.
    if (s_fps_telemetry_enabled < 0 && !env) {
        next = 1;
    } else {
        // While undecided, the environment text gives the current state: "1" means on, so the
        // press turns it off; "0" or an empty text means off, so the press turns it on.
        const int cur = s_fps_telemetry_enabled < 0 ? (env && *env && env[0] != '0') : s_fps_telemetry_enabled;
        next = !cur;
    }
    s_fps_telemetry_enabled = next;
    // The old baseline belongs to the time before the switch, so it is dropped in both directions.
    s_fps_last_time = 0;
    s_fps_last_frame = 0;
    if (!next) {
        // The title is put back only if one was remembered and the window still exists. This has
        // to happen before the remembered title is cleared at the end.
        if (s_fps_base_title[0] && host_window()) psx_sdl_set_window_title(host_window(), s_fps_base_title);
        host_menu_neighbours()->osd_set_status(nullptr);
        host_menu_neighbours()->osd_push("FPS readout off", 1500);
    } else {
        host_menu_neighbours()->osd_push("FPS readout on", 1500);
    }
    s_fps_base_title[0] = 0;
}

int drain_host_events(void)
{
    PsxEvent e;
    // Comes before the first poll, so the events noted during this drain belong to the new frame.
    injected_pad_frame_begin();
    while (psx_sdl_poll_event(&e)) {
        // The first taker ends an event's journey: whatever the mice, the input sink or the
        // injected pad claims never reaches the switch below, hotkeys included.
        if (host_mouse_neighbours()->ps_mouse_event(&e) || host_mouse_neighbours()->local_mouse_event(&e)) continue;
        if (host_pad_neighbours()->input_sink_dispatch(&e)) continue;
        if (injected_pad_note(&e)) continue;
        switch (e.type) {
        case PSX_EVENT_QUIT:
            // In netplay a window close ends the session, not the process. Returning 0 leaves the
            // remaining events queued for a later drain.
            if (netplay_on()) {
                host_netplay_neighbours()->netplay_soft_exit("sdl_window_close");
                return 0;
            }
            host_exit_orderly("sdl_window_close", 0);
            break;
        case PSX_EVENT_GAMEPAD_ADDED: host_pad_neighbours()->refresh_player_devices(); break;
        case PSX_EVENT_GAMEPAD_REMOVED:
            // a pad no player uses leaves the players alone
            if (e.gdevice.which == host_pad_neighbours()->player_gamepad_instance(0) ||
                e.gdevice.which == host_pad_neighbours()->player_gamepad_instance(1)) {
                // Both players are closed even if just one lost its pad, so the refresh assigns
                // devices from an empty state.
                host_pad_neighbours()->close_player(0);
                host_pad_neighbours()->close_player(1);
                host_pad_neighbours()->refresh_player_devices();
            }
            break;
        case PSX_EVENT_KEY_DOWN:
            // Of the repeats, only Escape in netplay, Ctrl+C and the volume keys are looked at.
            // Toggles such as fullscreen would otherwise flip back and forth while the key is
            // held.
            if (e.key.repeat) {
                if (e.key.key == PSX_KEY_ESCAPE && netplay_on()) {
                    host_netplay_neighbours()->netplay_soft_exit("netplay_escape");
                    return 0;
                }
                if (is_ctrl_c(e.key))
                    disc_key(true);
                else
                    volume_step(e.key);
                break;
            }
            if (!key_press(e.key)) return 0;
            break;
        default: break;
        }
    }
    return 1;
}

} // extern "C"
