// The UI test script's runner (see launcher_debug.h).
#include "launcher/launcher_debug.h"

#include <stdio.h>
#include <string.h>

#include "config/psx_switches.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_capture_png.h"
#include "launcher/launcher_script.h"
#include "launcher/launcher_settings_model.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_input.h"

namespace {

constexpr int32_t kScriptPad = 42; // the gamepad id synthetic pad events carry

// All progress through the script lives here and is shared by both step functions: index is the
// next command to run and wait is the number of step calls still to skip.
struct State {
    LauncherScript script;
    int active;
    int index;
    int wait;
    char text[256]; // the last text command's text
};

State s;

// kNeedsModel means the command was left in place, so the same one is tried again on the next
// call.
enum Result { kGoOn, kEnded, kNeedsModel };

uint32_t window_id(LauncherPlatform* p) { return p && p->window ? psx_sdl_window_id(p->window) : 0; }

void push(const PsxEvent& e) { psx_sdl_push_event(&e); }

// Press and release are queued by the same call, so both are in the queue before the next frame
// handles it.
void push_pad_button(int button)
{
    for (int down = 1; down >= 0; --down) {
        PsxEvent e = {};
        e.type = down ? PSX_EVENT_GAMEPAD_BUTTON_DOWN : PSX_EVENT_GAMEPAD_BUTTON_UP;
        e.gbutton.which = kScriptPad;
        e.gbutton.button = uint8_t(button);
        e.gbutton.down = uint8_t(down);
        push(e);
    }
}

// Moves the real cursor and also queues a motion event, so the position is set both ways before
// the button goes down. Without a window the warp is skipped and the events carry window id 0.
void push_click(LauncherPlatform* p, float x, float y)
{
    if (p && p->window) psx_sdl_warp_mouse_in_window(p->window, x, y);
    const uint32_t id = window_id(p);
    PsxEvent m = {};
    m.type = PSX_EVENT_MOUSE_MOTION;
    m.motion.windowID = id;
    m.motion.x = x;
    m.motion.y = y;
    push(m);
    for (int down = 1; down >= 0; --down) {
        PsxEvent b = {};
        b.type = down ? PSX_EVENT_MOUSE_BUTTON_DOWN : PSX_EVENT_MOUSE_BUTTON_UP;
        b.button.windowID = id;
        b.button.button = 1;
        b.button.down = uint8_t(down);
        b.button.clicks = 1;
        b.button.x = x;
        b.button.y = y;
        push(b);
    }
}

void push_key(LauncherPlatform* p, const char* name)
{
    int32_t key = 0, scan = 0;
    if (strcmp(name, "escape") == 0) {
        key = PSX_KEY_ESCAPE;
        scan = PSX_SCANCODE_ESCAPE;
    } else {
        key = psx_sdl_key_from_name(name);
        scan = psx_sdl_scancode_from_name(name);
    }
    // Only the key code decides whether the name is known; a scancode of 0 is still sent.
    if (!key) {
        fprintf(stderr, "[dbg] unknown key: %s\n", name);
        return;
    }
    for (int down = 1; down >= 0; --down) {
        PsxEvent e = {};
        e.type = down ? PSX_EVENT_KEY_DOWN : PSX_EVENT_KEY_UP;
        e.key.windowID = window_id(p);
        e.key.key = key;
        e.key.scancode = scan;
        e.key.down = uint8_t(down);
        push(e);
    }
}

void push_text(LauncherPlatform* p, const char* text)
{
    // The copy holds at most 255 bytes; anything longer is cut here, before the pieces are made.
    snprintf(s.text, sizeof s.text, "%s", text);
    // one event holds 31 bytes: longer texts go in pieces cut between characters
    const char* t = s.text;
    size_t left = strlen(t);
    while (left > 0) {
        // n is first the largest piece that fits, then moves back while the byte at the cut is a
        // UTF-8 continuation byte (10xxxxxx). With 40 bytes left and a two-byte character at
        // offsets 30 and 31, n goes from 31 to 30 and the next piece starts with the whole
        // character.
        size_t n = left < PSX_TEXT_INPUT_SIZE - 1 ? left : PSX_TEXT_INPUT_SIZE - 1;
        while (n < left && n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
        // If stepping back found no character start, the full piece is taken after all; with n at
        // 0 the loop would never end.
        if (n == 0) n = left < PSX_TEXT_INPUT_SIZE - 1 ? left : PSX_TEXT_INPUT_SIZE - 1;
        PsxEvent e = {};
        e.type = PSX_EVENT_TEXT_INPUT;
        e.text.windowID = window_id(p);
        // At most 31 bytes are copied into the zeroed event, so the text stays null-terminated.
        memcpy(e.text.text, t, n);
        push(e);
        t += n;
        left -= n;
    }
}

void shot(LauncherPlatform* p, const char* path)
{
    if (!p) return;
    // The pixel size is read right after this refresh, so a shot following a resize does not use
    // the old dimensions.
    launcher_platform_refresh_metrics(p);
    if (p->pixel_w <= 0 || p->pixel_h <= 0) return;
    launcher_capture_png(path, p->pixel_w, p->pixel_h);
}

// Lists the kinds that can run without a model. Everything else, unknown commands included, counts
// as needing one, so a new kind waits for the model until it is added here.
bool needs_model(LauncherScriptKind k)
{
    switch (k) {
    case kScriptSize:
    case kScriptClick:
    case kScriptKey:
    case kScriptText:
    case kScriptWait:
    case kScriptShot:
    case kScriptQuit: return false;
    default: return true;
    }
}

Result run_next(LauncherPlatform* p, LauncherModel* m)
{
    if (s.index >= s.script.count) return kEnded;
    const char* cmd = s.script.cmds[s.index];
    const LauncherScriptCmd c = launcher_script_decode(cmd);
    // This test must come before the index moves on; otherwise a command met while no model is
    // available would be lost instead of waiting.
    if (!m && needs_model(c.kind)) return kNeedsModel;
    ++s.index;
    switch (c.kind) {
    case kScriptUnknown: fprintf(stderr, "[dbg] unknown command: %s\n", cmd); break;
    case kScriptView:
        if (!c.valid) break;
        if (c.a == 3) m->netplay_autostart = 0;
        launcher_model_set_view(m, c.a);
        break;
    case kScriptPlayer: m->config_player = c.a; break;
    case kScriptCapButton: launcher_model_begin_capture(m, c.a); break;
    case kScriptCapPad: launcher_model_begin_pad_capture(m, c.a); break;
    case kScriptCapHotkey: launcher_model_begin_hk_capture(m, c.a); break;
    case kScriptPadButton:
        if (c.valid) push_pad_button(c.a);
        break;
    case kScriptPadAxis:
        if (c.valid) {
            PsxEvent e = {};
            e.type = PSX_EVENT_GAMEPAD_AXIS_MOTION;
            e.gaxis.which = kScriptPad;
            e.gaxis.axis = uint8_t(c.a);
            e.gaxis.value = int16_t(c.b);
            push(e);
        }
        break;
    case kScriptSize:
        if (c.valid && p && p->window) {
            psx_sdl_set_window_size(p->window, c.a, c.b);
            launcher_platform_refresh_metrics(p);
        }
        break;
    case kScriptClick:
        if (c.valid) push_click(p, c.x, c.y);
        break;
    case kScriptKey: push_key(p, c.arg); break;
    case kScriptText: push_text(p, c.arg); break;
    // Takes effect from the next step call. After a wait of 3, three calls only count down (3 to
    // 2, 1, 0) and the fourth runs the next command.
    case kScriptWait: s.wait = c.a; break;
    case kScriptShot: shot(p, c.arg); break;
    case kScriptQuit: return kEnded;
    }
    return kGoOn;
}

} // namespace

void launcher_debug_init()
{
    memset(&s, 0, sizeof s);
    launcher_script_load(&s.script, psx_switch_text(PSX_SW_LNG_SCRIPT));
    if (s.script.count > 0) {
        s.active = 1;
        fprintf(stderr, "[dbg] script: %d commands\n", s.script.count);
    }
}

int launcher_debug_active() { return s.active; }

void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model)
{
    // Once a launch action is set, waits stop counting too.
    if (!s.active || !model || model->launch_action != 0) return;
    if (s.wait > 0) {
        --s.wait;
        return;
    }
    if (run_next(platform, model) == kEnded) model->launch_action = 2;
}

int launcher_debug_step_pending(LauncherPlatform* platform)
{
    if (!s.active) return 0;
    if (s.wait > 0) {
        --s.wait;
        return 0;
    }
    // A command that needs the model gives 0 here, just like one that ran.
    return run_next(platform, nullptr) == kEnded ? 1 : 0;
}
