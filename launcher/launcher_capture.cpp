// Input sources and binding capture of the launcher's model.
#include "launcher/launcher_capture.h"

#include <string.h>

#include "launcher/launcher_values.h"

using launcher_values::clamp;
using launcher_values::clampf;
using launcher_values::copy_cut;

namespace {

// Keeps each player's input source, pad mode and tuning, and one shared set of capture fields that
// says where the next press goes. Starting a capture records the row and whether a key or a
// gamepad press is expected. The set-captured calls store a value only if its kind matches, and
// they leave the capture active, so the caller must then cancel it or advance the map-all walk.
// Player numbers are clamped, while rows out of range are refused.
const char* const kButtonNames[12] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};

int player_index(int player) { return clamp(player, 0, 7); }

// Pad modes are managed here only when both the input source and the multitap are offered.
bool pad_type_rules(const LauncherModel* m) { return m->input_source_offered && m->multitap_offered; }

// When the profile has a table, its ids replace the fixed modes 1 and 2, and a source change no
// longer picks a mode.
bool has_mode_table(const LauncherModel* m) { return m->profile && m->profile->pad_modes && m->profile->pad_mode_count > 0; }

// The limit capture starts are bound by.
int row_limit(const LauncherModel* m) { return m->profile ? clamp(m->profile->pad_button_count, 0, 24) : 12; }


// pad_device 0 means no device, because launcher_model_set_source stores the index plus one.
// pad_device_id 0 is also the first real index, so it cannot tell the two apart.
void clear_pad(LauncherModel* m, int p)
{
    m->pad_device_id[p] = 0;
    m->settings.pad_device[p] = 0;
    m->pad_device_name[p][0] = 0;
    m->settings.pad_guid[p][0] = 0;
}

int start_capture(LauncherModel* m, int row, int slot, bool from_pad)
{
    const int limit = row_limit(m);
    if (row < 0 || row >= limit) {
        // A refused row leaves a running capture on its old row, but a gamepad request still
        // switches it to wait for a gamepad.
        if (from_pad && m->capture_active) m->capture_from_pad = 1;
        return limit;
    }
    m->capture_active = 1;
    m->capture_row = row;
    // Any slot other than 1 counts as slot 0.
    m->capture_slot = slot == 1 ? 1 : 0;
    m->capture_mouse_ok = 1;
    m->capture_from_pad = from_pad ? 1 : 0;
    // The other capture kinds are ended so that the next press has a single target. map_all_active
    // is left alone, because the map-all walk starts its rows through here.
    m->camera_capture_active = 0;
    m->assist_capture = 0;
    m->hotkey_capture_active = 0;
    return 1;
}

// A gamepad without an id does not count, so map-all captures keys for that player.
bool pad_player(const LauncherModel* m, int p)
{
    return m->settings.input_source[p] == 2 && m->settings.pad_guid[p][0] != 0;
}

void capture_map_all_row(LauncherModel* m, int row)
{
    const int p = player_index(m->config_player);
    if (pad_player(m, p)) {
        // Set only for a gamepad row; launcher_model_begin_map_all clears it for the first row.
        m->capture_wait_release = 1;
        start_capture(m, row, 0, true);
    } else {
        m->capture_wait_release = 0;
        start_capture(m, row, 0, false);
    }
}

bool psx_profile(const LauncherModel* m) { return m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0; }

void store_capture(LauncherModel* m, int32_t value, bool pad)
{
    if (m->assist_capture) {
        // The row must fit both the number of assist rows offered and the 8 entries handled here.
        if (m->capture_row < 0 || m->capture_row >= m->assist_pad_count || m->capture_row >= 8) return;
        (pad ? m->settings.assist_buttons : m->settings.assist_keys)[m->capture_row] = value;
        return;
    }
    const int p = player_index(m->config_player);
    // The row is checked again when storing, against the button count of the profile in place at
    // that moment.
    if (m->capture_row < 0 || m->capture_row >= launcher_model_active_button_count(m, p)) return;
    (pad ? m->settings.pad_bindings : m->settings.key_bindings)[p][m->capture_row] = value;
}

} // namespace

const char* launcher_button_name(int i) { return i >= 0 && i < 12 ? kButtonNames[i] : "?"; }
const char* launcher_hotkey_name(int i) { return i >= 0 && i < 18 ? kHotkeyNames[i] : "?"; }
const char* launcher_view_name(int i) { return i >= 0 && i < 8 ? kViewNames[i] : "?"; }

void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode)
{
    if (!pad_type_rules(m)) return;
    const int p = player_index(player);
    if (has_mode_table(m)) {
        // A mode that is not in the table changes nothing.
        for (int i = 0; i < m->profile->pad_mode_count; ++i)
            if (m->profile->pad_modes[i].id == mode) m->settings.pad_mode[p] = mode;
        return;
    }
    // A keyboard player can only be given mode 2; other values are ignored.
    if (m->settings.input_source[p] == 1) {
        if (mode == 2) m->settings.pad_mode[p] = 2;
        return;
    }
    // Everything is brought to 1 or 2: -3 and 0 give 1, and 5 gives 2.
    m->settings.pad_mode[p] = mode < 0 ? 1 : clamp(mode, 1, 2);
}

int launcher_model_active_button_count(const LauncherModel* m, int player)
{
    (void)player; // the profile's pad-mode table carries no counts of its own
    // Without a profile the count is 12, the size of kButtonNames. With one, a count of 30 becomes
    // 24 and -1 becomes 0.
    return m->profile ? clamp(m->profile->pad_button_count, 0, 24) : 12;
}

int launcher_model_cycle_player_src(LauncherModel* m, int player)
{
    const int p = player_index(player);
    // Runs 0, 1, 2 and back to 0. A negative stored value can leave a negative remainder, which is
    // turned into 0 below.
    const int next = (m->settings.input_source[p] + 1) % 3;
    // Sources 0 and 1 clear the pad fields, so stepping from 1 to 2 passes an empty name and id
    // with index 0. The player ends up with "Gamepad", no id, and pad_device 1.
    launcher_model_set_source(m, p, next < 0 ? 0 : next, m->pad_device_id[p], m->pad_device_name[p],
                              m->settings.pad_guid[p]);
    return m->settings.input_source[p];
}

void launcher_model_set_source(LauncherModel* m, int player, int source, int device_index, const char* device_name,
                               const char* device_id)
{
    const int p = player_index(player);
    // Negative sources become 0, and anything from 2 up is a gamepad.
    if (source < 2) {
        m->settings.input_source[p] = source < 0 ? 0 : source;
        clear_pad(m, p);
    } else {
        // the name and id may be this player's own fields
        char name[64], guid[40];
        copy_cut(name, sizeof name, device_name && *device_name ? device_name : "Gamepad");
        copy_cut(guid, sizeof guid, device_id);
        m->settings.input_source[p] = 2;
        m->pad_device_id[p] = device_index;
        m->settings.pad_device[p] = device_index + 1;
        memcpy(m->pad_device_name[p], name, sizeof name);
        memcpy(m->settings.pad_guid[p], guid, sizeof guid);
    }
    // Each source change resets the mode, to 2 for the keyboard and 1 for a gamepad, so a mode
    // chosen earlier is lost. Source 0 leaves it as it was.
    if (pad_type_rules(m) && !has_mode_table(m)) {
        if (m->settings.input_source[p] == 1) m->settings.pad_mode[p] = 2;
        if (m->settings.input_source[p] == 2) m->settings.pad_mode[p] = 1;
    }
}

void launcher_model_set_deadzone(LauncherModel* m, int player, int percent)
{
    m->settings.deadzone[player_index(player)] = clamp(percent, 0, 100);
}

void launcher_model_deadzone_delta(LauncherModel* m, int player, int delta)
{
    const int p = player_index(player);
    // The delta is limited before the addition so that a huge one cannot overflow the sum. A dead
    // zone of 95 with a delta of 10 gives 105, stored as 100.
    m->settings.deadzone[p] = clamp(m->settings.deadzone[p] + clamp(delta, -1000, 1000), 0, 100);
}

void launcher_model_set_mouse_source(LauncherModel* m, int on)
{
    if (!m->mouse_offered) return;
    // The mouse belongs to the first player. Even switching it off leaves that player on the
    // keyboard with the gamepad cleared.
    m->settings.input_source[0] = 1;
    clear_pad(m, 0);
    if (pad_type_rules(m) && !has_mode_table(m)) m->settings.pad_mode[0] = 2;
    m->settings.mouse_source = on ? 1 : 0;
}

float launcher_model_set_mouse_sensitivity(LauncherModel* m, float value)
{
    m->settings.mouse_sensitivity = clampf(value, 0.01f, 0.5f);
    // Returns the stored value, which may differ from the argument: 0.7 comes back as 0.5.
    return m->settings.mouse_sensitivity;
}

int launcher_model_toggle_mouse_invert_x(LauncherModel* m) { return m->settings.mouse_invert_x = !m->settings.mouse_invert_x; }
int launcher_model_toggle_mouse_invert_y(LauncherModel* m) { return m->settings.mouse_invert_y = !m->settings.mouse_invert_y; }

void launcher_model_set_mouse_bind(LauncherModel* m, int row, int button)
{
    // Every negative button is stored as -1.
    if (row >= 0 && row < 3) m->settings.mouse_binds[row] = button < 0 ? -1 : button;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value)
{
    if (m->gyro_offered) m->settings.gyro_sensitivity = clampf(value, 0.25f, 4.0f);
}

// Switching off takes effect at once, while switching on only opens the question and waits for
// launcher_model_skip_confirm. The result is the old setting, so 0 means the question is now open.
int launcher_model_request_skip_toggle(LauncherModel* m)
{
    const int was = m->settings.skip_launcher;
    if (was)
        m->settings.skip_launcher = 0;
    else
        m->skip_confirm_open = 1;
    return was;
}

void launcher_model_skip_confirm(LauncherModel* m)
{
    m->settings.skip_launcher = 1;
    m->skip_confirm_open = 0;
}

void launcher_model_skip_cancel(LauncherModel* m) { m->skip_confirm_open = 0; }

int launcher_model_begin_capture(LauncherModel* m, int row) { return start_capture(m, row, 0, false); }
int launcher_model_begin_capture_slot(LauncherModel* m, int row, int slot) { return start_capture(m, row, slot, false); }
int launcher_model_begin_pad_capture(LauncherModel* m, int row) { return start_capture(m, row, 0, true); }

void launcher_model_begin_map_all(LauncherModel* m)
{
    if (!psx_profile(m)) return;
    m->map_all_active = 1;
    m->capture_wait_release = 0;
    m->map_all_step = 0;
    const int p = player_index(m->config_player);
    // The walk starts on row 0 directly; kPsxGamepadBindOrder is read from step 1 onwards.
    start_capture(m, 0, 0, pad_player(m, p));
}

void launcher_model_map_all_advance(LauncherModel* m)
{
    if (!m->map_all_active) return;
    // The step is raised before the test, so steps 0 to 23 cover 24 rows and reaching 24 ends the
    // walk along with its capture.
    if (++m->map_all_step > 23) {
        m->map_all_active = 0;
        m->capture_wait_release = 0;
        m->map_all_step = 0;
        m->capture_active = 0;
        m->capture_from_pad = 0;
        return;
    }
    capture_map_all_row(m, kPsxGamepadBindOrder[m->map_all_step]);
}

void launcher_model_begin_assist_capture(LauncherModel* m, int row, int from_gamepad)
{
    if (row < 0 || row >= m->assist_pad_count || row >= 8) return;
    m->capture_active = 1;
    // Sends the stored value to the assist arrays instead of the configured player's bindings.
    m->assist_capture = 1;
    m->capture_row = row;
    m->hotkey_capture_active = 0;
    m->capture_slot = 0;
    m->capture_from_pad = from_gamepad ? 1 : 0;
}

void launcher_model_set_captured_key(LauncherModel* m, int32_t key)
{
    // A key is dropped while a gamepad press is awaited, and launcher_model_set_captured_pad does
    // the reverse.
    if (m->capture_active && !m->capture_from_pad) store_capture(m, key, false);
}

void launcher_model_set_captured_pad(LauncherModel* m, int32_t value)
{
    if (m->capture_active && m->capture_from_pad) store_capture(m, value, true);
}

int32_t launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int row, int button)
{
    if (button < 0 || button > 31) return 0;
    // Button 3 gives 8 + 1000 = 1008 on this row and 4 on the others. The shift is unsigned
    // because button 31 would not fit a signed int.
    if (row == m->assist_pad_default) return (int32_t)((1u << button) + 1000u);
    return button + 1;
}

void launcher_model_reset_player_bindings(LauncherModel* m, int player)
{
    // Without loaded defaults the copy would overwrite the bindings with whatever the defaults
    // struct holds, so nothing is done.
    if (!m->bindings_in_settings || !m->defaults_present) return;
    const int p = player_index(player);
    memcpy(m->settings.key_bindings[p], m->defaults.key_bindings[p], sizeof m->settings.key_bindings[p]);
    memcpy(m->settings.pad_bindings[p], m->defaults.pad_bindings[p], sizeof m->settings.pad_bindings[p]);
}

void launcher_model_reset_assist_bindings(LauncherModel* m)
{
    // The sizes come from the settings arrays, so the model's assist arrays must be at least as
    // large.
    memcpy(m->settings.assist_keys, m->assist_pad_keys, sizeof m->settings.assist_keys);
    memcpy(m->settings.assist_buttons, m->assist_pad_buttons, sizeof m->settings.assist_buttons);
}

// Also ends a map-all walk. Hotkey and camera captures have their own cancel calls and are not
// touched.
void launcher_model_cancel_capture(LauncherModel* m)
{
    m->capture_active = 0;
    m->assist_capture = 0;
    m->capture_from_pad = 0;
    m->map_all_active = 0;
    m->capture_wait_release = 0;
    m->map_all_step = 0;
}

void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey)
{
    if (hotkey < 0 || hotkey > 17) return;
    // A hotkey capture replaces a binding or camera capture in progress.
    m->capture_active = 0;
    m->camera_capture_active = 0;
    m->hotkey_capture_active = 1;
    m->hotkey_capture_index = hotkey;
}

void launcher_model_cancel_hk_capture(LauncherModel* m) { m->hotkey_capture_active = 0; }

void launcher_model_begin_camera_capture(LauncherModel* m, int row)
{
    if (row < 0 || row > 11) return;
    m->capture_active = 0;
    m->capture_from_pad = 0;
    m->hotkey_capture_active = 0;
    m->camera_capture_active = 1;
    m->camera_capture_row = row;
}

void launcher_model_cancel_camera_capture(LauncherModel* m) { m->camera_capture_active = 0; }

const char* launcher_model_mouse_source_label(const LauncherModel* m)
{
    return m->mouse_label && *m->mouse_label ? m->mouse_label : "Keyboard + Mouse";
}

const char* launcher_model_player_src_label(const LauncherModel* m, int player)
{
    const int p = player_index(player);
    const int src = m->settings.input_source[p];
    if (src <= 0) return "None";
    if (src == 1) {
        if ((player <= 0) && m->mouse_offered && m->settings.mouse_source) return launcher_model_mouse_source_label(m);
        return "Keyboard";
    }
    // The placeholder name "Gamepad" is passed over so that the device id, which says more, is
    // shown when there is one.
    if (m->pad_device_name[p][0] && strcmp(m->pad_device_name[p], "Gamepad") != 0) return m->pad_device_name[p];
    if (m->settings.pad_guid[p][0]) return m->settings.pad_guid[p];
    return "Gamepad";
}

const char* launcher_model_relay_error_text(const char* code, int flag)
{
    if (!code || !*code) return nullptr;
    if (strcmp(code, "ice_not_connected") == 0)
        return "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show "
               "connected, remove anyone stuck, and press Play again. Spectators can't join a match carried by "
               "the host.";
    if (strcmp(code, "host_relay_unproven") == 0)
        return "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to "
               "show connected, then press Play again.";
    if (strcmp(code, "host_relay_spectators") == 0)
        return "A match carried by the host can't include spectators. Remove them and press Play again.";
    // The only code for which flag matters: it chooses between a guest still lacking a connection
    // and a port or endpoint problem.
    if (strcmp(code, "relay_unavailable") == 0)
        return flag ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat "
                      "to show connected and remove any spectators."
                    : "Couldn't start through the host. A guest can't reach your port, or no public endpoint was "
                      "found. Check port forwarding/UPnP and remove any spectators.";
    return nullptr;
}

