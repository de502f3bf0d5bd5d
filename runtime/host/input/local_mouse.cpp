// The local mouse policy's SDL binding and the mods' entry points.
#include <math.h>

#include "config/keybinds.h"
#include "devices/pads/pad_ext.h"
#include "core/render_pass.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/input/host_input_neighbours.h"
#include "host/input/host_mice.h"
#include "host/frame/host_pause.h"
#include "host/input/local_mouse_policy.h"
#include "host/startup/session_flags.h"
#include "platform/psx_sdl_input.h"
#include "psx_mod_input.h"
#include "core/psx_state_hooks.h"

namespace {

// One policy object is fed from three sides: the window and liveness given at begin, the mouse and
// key events, and the pad state of the last pad call. A fresh snapshot joins these with window
// focus and key bindings and goes into the policy's update before events and samples, so they are
// judged on current state. The policy acts back through callbacks for capture, suppression and
// notices. Without an installed policy, events only serve to hold back controls that are still
// suppressed.
psx::LocalMousePolicy s_policy;
PsxSdlWindow* s_window;
bool s_live;
psx::LocalMouseSnapshot s_pad; // the pad part, from the last pad call

const HostMouseWindow* mw() { return host_mouse_window(); }

int32_t control_code(int control)
{
    // Mouse buttons 1 to 5 become codes 513 to 517, apart from the key scancodes 41 and 226 below;
    // 0 means no control.
    if (control >= 1 && control <= 5) return 512 + control;
    if (control == psx::kControlEscape) return 41;
    if (control == psx::kControlLeftAlt) return 226;
    return 0;
}

bool capture(void*, bool on)
{
    // Without a window a release counts as done and a capture as failed.
    if (!s_window) return !on;
    return mw()->set_relative(s_window, on ? 1 : 0) != 0;
}
void suppress(void*, int control) { psx_keybinds_suppress_control(1, control_code(control)); }
void notice(void*, const char* text) { host_menu_neighbours()->osd_push(text, 2000); }

bool hold_bound()
{
    const int32_t code = control_code(s_policy.hold_control());
    // Code 0 has to stop here, or a binding slot holding 0 would count as a match.
    if (!code) return false;
    for (int i = 0; i < psx_keybinds_button_count(); ++i)
        if (psx_keybinds_get_button(1, i) == code || psx_keybinds_get_button_alt(1, i) == code) return true;
    return false;
}

psx::LocalMouseSnapshot snapshot()
{
    // The pad part is reused from the last pad call, while focus and bindings are read again
    // because they can change in between.
    psx::LocalMouseSnapshot s = s_pad;
    s.live = s_live;
    s.focused = s_window && mw()->window_active(s_window);
    s.hold_bound = hold_bound();
    return s;
}

uint64_t now() { return mw()->now_ns(); }

void update() { s_policy.update(now(), snapshot()); }

// Milliseconds become nanoseconds, so 1500 gives 1500000000. The policy compares the result with
// now(), so both have to count from the same origin.
uint64_t event_ns(const PsxEvent& e) { return e.common.timestamp * 1000000ull; }

// SDL marks mouse events made from touch or pen input with these ids; they must neither capture
// nor steer.
bool real_mouse(uint32_t which) { return which != PSX_TOUCH_MOUSEID && which != PSX_PEN_MOUSEID; }

// A control event; consumed when the policy took it or its code was held back.
bool control_event(const PsxEvent& e, int control, bool down, bool repeat)
{
    const int32_t code = control_code(control);
    // Read before the release call below, so that the up event ending a suppression is still
    // consumed.
    const bool was_suppressed = psx_keybinds_control_suppressed(1, code) != 0;
    if (!down) psx_keybinds_release_control(1, code);
    const bool consumed = s_policy.control(event_ns(e), now(), control, down, repeat);
    return consumed || was_suppressed;
}

// Without a policy: held-back controls stay away from the game until released.
bool suppressed_event(const PsxEvent& e)
{
    int32_t code = 0;
    bool up = false;
    if (e.type == PSX_EVENT_MOUSE_BUTTON_DOWN || e.type == PSX_EVENT_MOUSE_BUTTON_UP) {
        if (e.button.button < 1 || e.button.button > 5) return false;
        code = 512 + e.button.button;
        up = e.type == PSX_EVENT_MOUSE_BUTTON_UP;
    } else if (e.type == PSX_EVENT_KEY_DOWN || e.type == PSX_EVENT_KEY_UP) {
        code = e.key.scancode;
        up = e.type == PSX_EVENT_KEY_UP;
    } else {
        return false;
    }
    // The up event of a held-back control is consumed too, and it ends the suppression.
    if (!psx_keybinds_control_suppressed(1, code)) return false;
    if (up) psx_keybinds_release_control(1, code);
    return true;
}

void bind_host()
{
    // Binding once is enough, because the policy's clear() carries its host over into the fresh
    // state.
    static bool bound = false;
    if (bound) return;
    s_policy.set_host(psx::LocalMouseHost{nullptr, capture, suppress, notice});
    bound = true;
}

} // namespace

void psx_local_mouse_begin(PsxSdlWindow* window, bool live)
{
    if (!s_policy.installed()) return;
    // The reset comes while s_window still names the old window, so a capture is released on that
    // one and not on its successor.
    if (s_window && window && s_window != window) s_policy.reset();
    s_window = window;
    s_live = live;
    update();
    const uint64_t t = now();
    // A release can happen without an event reaching this window, so the physical button state is
    // polled to correct the policy.
    s_policy.sync_left(t, (mw()->global_mouse_buttons() & 1u) != 0);
    const int hold = s_policy.hold_control();
    // The hold control gets the same correction: if it is physically up, a release is reported.
    // Its time of 0 normally lies beyond the policy's age limit, which makes the policy use the
    // current time. With nothing held, the call only clears flags.
    const uint8_t* keys = mw()->keyboard();
    if (hold == psx::kMouseRight && !(mw()->mouse_buttons() & (1u << 2)))
        s_policy.control(0, t, hold, false, false);
    else if (hold == psx::kControlLeftAlt && !(keys && keys[226]))
        s_policy.control(0, t, hold, false, false);
}

bool psx_local_mouse_event(const PsxEvent& e)
{
    if (!s_policy.installed()) return suppressed_event(e);
    update();
    const uint32_t own = psx_sdl_window_id(s_window);
    switch (e.type) {
    case PSX_EVENT_WINDOW_HIDDEN:
    case PSX_EVENT_WINDOW_MINIMIZED:
    case PSX_EVENT_WINDOW_FOCUS_LOST:
        if (s_window && e.window.windowID == own) s_policy.reset();
        return false;
    // The removed device is not compared with the one in use, so unplugging a second mouse also
    // ends a capture.
    case PSX_EVENT_MOUSE_REMOVED: s_policy.reset(); return false;
    case PSX_EVENT_MOUSE_MOTION:
        if (s_window && e.motion.windowID == own && real_mouse(e.motion.which))
            s_policy.motion(event_ns(e), now(), e.motion.xrel, e.motion.yrel);
        return false;
    case PSX_EVENT_MOUSE_BUTTON_DOWN:
    case PSX_EVENT_MOUSE_BUTTON_UP: {
        const bool down = e.type == PSX_EVENT_MOUSE_BUTTON_DOWN;
        if (!real_mouse(e.button.which) || e.button.button < 1 || e.button.button > 5) return false;
        // A press has to land in this window, but a release is accepted from another one; ignoring
        // it would leave the policy believing the button is still down.
        if (down && !(s_window && e.button.windowID == own)) return false;
        return control_event(e, e.button.button, down, false);
    }
    case PSX_EVENT_KEY_DOWN:
    case PSX_EVENT_KEY_UP: {
        if (!(s_window && e.key.windowID == own)) return false;
        int control = 0;
        if (e.key.scancode == 41) control = psx::kControlEscape;
        if (e.key.scancode == 226) control = psx::kControlLeftAlt;
        if (!control) return false;
        return control_event(e, control, e.type == PSX_EVENT_KEY_DOWN, e.key.repeat != 0);
    }
    default: return false;
    }
}

void psx_local_mouse_pad(bool valid, bool analog, uint16_t buttons, uint8_t* right_x, uint8_t* right_y)
{
    if (!s_policy.installed()) return;
    s_pad.pad_valid = valid;
    s_pad.pad_analog = analog;
    s_pad.buttons = buttons;
    // Judged on the values passed in, before sample() may overwrite them. Only an exact 0x80, 0x80
    // counts as an idle stick; a single step away, such as 0x81, shuts the gate.
    s_pad.right_stick_in_use = right_x && right_y && !(*right_x == 0x80 && *right_y == 0x80);
    // Pad words are active low, so 0xFFF7 means that Start is held.
    s_pad.start_held = !(buttons & 0x0008);
    update();
    s_policy.sample(now(), right_x, right_y);
}

void psx_local_mouse_reset(void)
{
    s_policy.reset();
    // With these flags false no capture can begin until a pad call reports a valid analog pad
    // again.
    s_pad.pad_valid = s_pad.pad_analog = false;
}

void psx_local_mouse_clear(void)
{
    // Cleared first, while s_window is still set, because releasing a capture needs the window.
    s_policy.clear();
    s_pad = psx::LocalMouseSnapshot{};
    s_window = nullptr;
    s_live = false;
}

bool psx_local_mouse_installed(void) { return s_policy.installed(); }

bool local_mouse_live(void)
{
    // Each filled entry is one reason to keep the mouse out, reduced to 0 or 1; pad_ext_live gives
    // the verdict.
    PadExtLiveConditions c{};
    c.blocked[0] = g_headless != 0;
    c.blocked[1] = psx_netplay_active() != 0;
    c.blocked[2] = host_netplay_neighbours()->netplay_resimulating() != 0;
    c.blocked[3] = host_rewind_neighbours()->selfcheck_input_locked() != 0;
    c.blocked[4] = host_rewind_neighbours()->selfcheck_resimulating() != 0;
    c.blocked[5] = g_psx_render_pass_active != 0;
    c.blocked[6] = savestate_menu_open != 0;
    c.blocked[7] = host_rewind_neighbours()->rewind_is_open() != 0;
    // Nanoseconds become milliseconds here, cut to 32 bits, so the value wraps after about 49.7
    // days.
    c.blocked[8] = savestate_input_guard_blocks((uint32_t)(now() / 1000000ull)) != 0;
    c.blocked[9] = host_input_neighbours()->ui_capture_active() != 0;
    return pad_ext_live(&c) != 0;
}

extern "C" int psx_mod_set_local_mouse_policy(const VUDIvoMousePolicy* policy)
{
    bind_host();
    return s_policy.install(policy) ? 1 : 0;
}

extern "C" int psx_mod_set_local_mouse_persistent_capture(uint32_t on) { return s_policy.persistent_capture(on); }

extern "C" int psx_mod_set_local_mouse_capture_across_transitions(uint32_t on)
{
    return s_policy.capture_across_transitions(on);
}
