// Capture events and the capture poll (see launcher_capture_events.h).
#include "launcher/launcher_capture_events.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_input_panels.h"
#include "launcher/launcher_psx_pads.h"

namespace {

constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyBackspace = 8;
constexpr int kDpadUp = 11; // SDL's d-pad buttons are 11..14: up, down, left, right
constexpr int kAxisThreshold = 20000;

const LauncherCaptureStore kStore = {
    launcher_binds_set_button_slot, launcher_binds_set_button, launcher_binds_set_field,
    launcher_binds_set_pad_button,  launcher_binds_set_hotkey, launcher_binds_set_camera,
};

struct PadList {
    LauncherGamepad list[kLauncherGamepadSlots];
    int count;
};
PadList s_pads;

bool profile_is(const LauncherModel* m, const char* id)
{
    return m->profile && m->profile->id && strcmp(m->profile->id, id) == 0;
}

int key_slots(const LauncherModel* m) { return profile_is(m, "psx") || profile_is(m, "n64") ? 2 : 1; }

int player(const LauncherModel* m) { return m->config_player < 0 ? 0 : m->config_player > 7 ? 7 : m->config_player; }

// Captured values go into the model: hosts that keep bindings in the
// settings block (not the PlayStation profile), and host shortcut rows.
bool model_route(const LauncherModel* m)
{
    if (m->assist_capture) return true;
    return m->bindings_in_settings && !(m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0);
}

// The PlayStation and N64 pages bind only their player's own gamepad.
bool strict_pad(const LauncherModel* m) { return !m->profile || !m->profile->id || profile_is(m, "psx") || profile_is(m, "n64"); }

void finish(LauncherModel* m)
{
    if (m->map_all_active)
        launcher_model_map_all_advance(m);
    else
        launcher_model_cancel_capture(m);
}

bool counts(const LauncherModel* m, const LauncherCaptureContext& c, int32_t which)
{
    const uint32_t own = launcher_capture_player_pad(m, c.pads);
    if (own) return uint32_t(which) == own;
    return !strict_pad(m);
}

void release_check(LauncherModel* m, const LauncherCaptureContext& c, int32_t which)
{
    if (!m->capture_wait_release) return;
    if (!counts(m, c, which)) return;
    if (!c.pads.at_rest || c.pads.at_rest(uint32_t(which))) m->capture_wait_release = 0;
}

void unbind(LauncherModel* m, const LauncherCaptureContext& c)
{
    const LauncherCaptureStore* s = c.store;
    if (m->camera_capture_active) {
        if (s->set_camera) s->set_camera(m, m->camera_capture_row, 0);
        launcher_model_cancel_camera_capture(m);
        return;
    }
    if (m->hotkey_capture_active) {
        if (s->set_hotkey) s->set_hotkey(m, m->hotkey_capture_index, 0, 0);
        launcher_model_cancel_hk_capture(m);
        return;
    }
    if (!m->capture_active) return;
    const int p = player(m) + 1, row = m->capture_row;
    if (m->capture_from_pad) {
        if (model_route(m))
            launcher_model_set_captured_pad(m, 0);
        else if (s->set_pad_button)
            s->set_pad_button(m, p, row, 0, 0, 0);
    } else if (model_route(m)) {
        launcher_model_set_captured_key(m, 0);
    } else if (key_slots(m) > 1) {
        if (profile_is(m, "n64")) {
            if (s->set_field) s->set_field(m, p, row, m->capture_slot, 0, -1);
        } else if (s->set_button_slot) {
            s->set_button_slot(m, p, row, m->capture_slot, 0);
        }
    } else if (s->set_button) {
        s->set_button(m, p, row, 0);
    }
    finish(m);
}

void key_down(LauncherModel* m, const PsxKeyboardEvent& k, const LauncherCaptureContext& c)
{
    const LauncherCaptureStore* s = c.store;
    if (k.key == kKeyEscape) {
        launcher_model_cancel_capture(m);
        launcher_model_cancel_hk_capture(m);
        launcher_model_cancel_camera_capture(m);
        return;
    }
    if (k.key == kKeyBackspace && !k.repeat) {
        unbind(m, c);
        return;
    }
    if (m->camera_capture_active) {
        if (s->set_camera) s->set_camera(m, m->camera_capture_row, k.scancode);
        launcher_model_cancel_camera_capture(m);
        return;
    }
    if (m->hotkey_capture_active) {
        if (k.scancode >= 224 && k.scancode <= 231) return; // a modifier alone: wait for the key
        if (s->set_hotkey) s->set_hotkey(m, m->hotkey_capture_index, k.key, k.mod);
        launcher_model_cancel_hk_capture(m);
        return;
    }
    if (!m->capture_active || m->capture_from_pad) return;
    if (m->map_all_active && k.repeat) return;
    const int p = player(m) + 1, row = m->capture_row;
    if (model_route(m)) {
        launcher_model_set_captured_key(m, k.scancode);
    } else if (key_slots(m) > 1) {
        if (profile_is(m, "n64")) {
            if (s->set_field) s->set_field(m, p, row, m->capture_slot, 1, k.scancode);
        } else if (s->set_button_slot) {
            s->set_button_slot(m, p, row, m->capture_slot, k.scancode);
        }
    } else if (s->set_button) {
        s->set_button(m, p, row, k.scancode);
    }
    finish(m);
}

void mouse_down(LauncherModel* m, const PsxMouseButtonEvent& b, const LauncherCaptureContext& c)
{
    // host shortcut rows take keys only: a click must not land on the
    // player's binding row of the same number
    if (!m->capture_active || m->capture_from_pad || m->assist_capture || !m->capture_mouse_ok) return;
    if (key_slots(m) < 2 || b.button < 1 || b.button > 5) return;
    if (c.store->set_button_slot) c.store->set_button_slot(m, player(m) + 1, m->capture_row, m->capture_slot, 512 + b.button);
    finish(m);
}

void assist_pad(LauncherModel* m, const PsxEvent& e, const LauncherCaptureContext& c)
{
    if (e.type == PSX_EVENT_GAMEPAD_BUTTON_DOWN) {
        const int button = e.gbutton.button;
        uint32_t mask = c.pads.button_mask ? c.pads.button_mask(uint32_t(e.gbutton.which)) : 0;
        if (button < 32) mask |= 1u << button;
        if (__builtin_popcount(mask) >= 2) {
            launcher_model_set_captured_pad(m, int32_t(1000u + mask));
        } else {
            if (strcmp(settings_pad_button_label(button), "select") == 0) return; // the first of a chord
            launcher_model_set_captured_pad(m, launcher_model_assist_pad_button_capture_binding(m, m->capture_row, button));
        }
        launcher_model_cancel_capture(m);
    } else if (e.type == PSX_EVENT_GAMEPAD_AXIS_MOTION && abs(int(e.gaxis.value)) >= kAxisThreshold) {
        launcher_model_set_captured_pad(m, 100 + 2 * int32_t(e.gaxis.axis) + (e.gaxis.value > 0 ? 1 : 0));
        launcher_model_cancel_capture(m);
    }
}

void player_pad(LauncherModel* m, const PsxEvent& e, const LauncherCaptureContext& c)
{
    const LauncherCaptureStore* s = c.store;
    const int p = player(m) + 1, row = m->capture_row;
    const bool psx = profile_is(m, "psx");
    if (e.type == PSX_EVENT_GAMEPAD_BUTTON_UP) {
        release_check(m, c, e.gbutton.which);
    } else if (e.type == PSX_EVENT_GAMEPAD_BUTTON_DOWN) {
        if (m->capture_wait_release) {
            release_check(m, c, e.gbutton.which);
            return;
        }
        if (!counts(m, c, e.gbutton.which)) return;
        const int button = e.gbutton.button;
        const bool dpad = button >= kDpadUp && button <= kDpadUp + 3;
        if (psx && (row >= 0 && row <= 3 ? button != kDpadUp + row : dpad)) return;
        if (model_route(m))
            launcher_model_set_captured_pad(m, button + 1);
        else if (s->set_pad_button)
            s->set_pad_button(m, p, row, 1, button, 0);
        finish(m);
    } else if (e.type == PSX_EVENT_GAMEPAD_AXIS_MOTION) {
        if (!counts(m, c, e.gaxis.which)) return;
        if (m->capture_wait_release) {
            release_check(m, c, e.gaxis.which);
            return;
        }
        const int axis = e.gaxis.axis, v = e.gaxis.value;
        if (v > -kAxisThreshold && v < kAxisThreshold) return;
        if (psx && axis <= 3 && (row < 16 || row > 23)) return; // sticks bind stick rows only
        if (model_route(m))
            launcher_model_set_captured_pad(m, (v < 0 ? 100 : 101) + 2 * axis);
        else if (s->set_pad_button)
            s->set_pad_button(m, p, row, 2, axis, v < 0 ? -1 : 1);
        finish(m);
    }
}

LauncherCaptureContext current(const LauncherCaptureContext* given)
{
    return given ? *given : launcher_capture_default_context();
}

} // namespace

LauncherCaptureContext launcher_capture_default_context(void)
{
    LauncherCaptureContext c;
    c.store = &kStore;
    c.pads.list = s_pads.list;
    c.pads.count = s_pads.count;
    c.pads.button_mask = launcher_input_gamepad_button_mask;
    c.pads.at_rest = launcher_input_gamepad_at_rest;
    return c;
}

int launcher_capture_running(const LauncherModel* m)
{
    return m && (m->capture_active || m->hotkey_capture_active || m->camera_capture_active) ? 1 : 0;
}

uint32_t launcher_capture_player_pad(const LauncherModel* m, const LauncherCapturePads& pads)
{
    const int p = player(m);
    if (m->pad_device_id[p] != 0) return uint32_t(m->pad_device_id[p]);
    if (m->settings.input_source[p] != 2 || !m->settings.pad_guid[p][0]) return 0;
    for (int i = 0; i < pads.count && pads.list; ++i)
        if (pads.list[i].guid[0] && strcmp(pads.list[i].guid, m->settings.pad_guid[p]) == 0) return pads.list[i].id;
    return 0;
}

void try_capture(LauncherModel* m, const PsxEvent* event) { try_capture_with(m, event, current(nullptr)); }

void try_capture_with(LauncherModel* m, const PsxEvent* event, const LauncherCaptureContext& c)
{
    if (!m || !event || !c.store || !launcher_capture_running(m)) return;
    const PsxEvent& e = *event;
    if (e.type == PSX_EVENT_KEY_DOWN) {
        key_down(m, e.key, c);
        return;
    }
    // everything else belongs to a binding capture
    if (!m->capture_active || m->hotkey_capture_active || m->camera_capture_active) return;
    if (e.type == PSX_EVENT_MOUSE_BUTTON_DOWN) {
        mouse_down(m, e.button, c);
        return;
    }
    const bool pad_event = e.type == PSX_EVENT_GAMEPAD_BUTTON_DOWN || e.type == PSX_EVENT_GAMEPAD_BUTTON_UP ||
                           e.type == PSX_EVENT_GAMEPAD_AXIS_MOTION;
    if (!pad_event || !m->capture_from_pad) return;
    if (m->assist_capture)
        assist_pad(m, e, c);
    else
        player_pad(m, e, c);
}

void launcher_capture_poll(LauncherModel* m) { launcher_capture_poll_with(m, current(nullptr)); }

void launcher_capture_poll_with(LauncherModel* m, const LauncherCaptureContext& c)
{
    // host shortcut rows are not d-pad rows, whatever their number
    if (!m || !m->capture_active || !m->capture_from_pad || m->assist_capture) return;
    const int p = player(m);
    const uint32_t id = uint32_t(m->pad_device_id[p]);
    if (m->capture_wait_release && id && c.pads.at_rest && c.pads.at_rest(id)) m->capture_wait_release = 0;
    const int row = m->capture_row;
    if (m->capture_wait_release || row < 0 || row > 3 || !profile_is(m, "psx") || !id || !c.pads.button_mask) return;
    const int expect = kDpadUp + row;
    if (!(c.pads.button_mask(id) >> expect & 1)) return;
    if (c.store && c.store->set_pad_button) c.store->set_pad_button(m, p + 1, row, 1, expect, 0);
    finish(m);
}

void launcher_pads_refresh(void)
{
    s_pads.count = launcher_input_poll(s_pads.list, kLauncherGamepadSlots, 1);
    if (s_pads.count < 0) s_pads.count = 0;
}

const LauncherGamepad* launcher_pads_list(int* count)
{
    if (count) *count = s_pads.count;
    return s_pads.list;
}

int launcher_pads_connected(LauncherConnectedPad* out, int capacity)
{
    int n = 0;
    for (int i = 0; i < s_pads.count && n < capacity && out; ++i, ++n) {
        out[n] = LauncherConnectedPad{};
        out[n].id = int32_t(s_pads.list[i].id);
        snprintf(out[n].name, sizeof out[n].name, "%s", s_pads.list[i].name[0] ? s_pads.list[i].name : "Gamepad");
        snprintf(out[n].guid, sizeof out[n].guid, "%s", s_pads.list[i].guid);
    }
    return n;
}
