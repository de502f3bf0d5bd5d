// Bindings of the launcher's controller page and hotkey panel.
#include "launcher/launcher_binds.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "config/keybinds_launcher.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_ini_kv.h"
#include "launcher/launcher_psx_pads.h"
#include "launcher/launcher_read_file.h"
#include "launcher/launcher_values.h"
#include "platform/psx_sdl_input.h"

// Turns the console's bindings and the host hotkeys into label text inside the model and passes
// edits on to the binding stores. Loading records the two file paths in one shared state that the
// path getters read, so it has to run before edits can reach the files the caller named. It then
// opens the stores, fills each player's rows and lays the config file's hotkeys over the defaults.
// Edits go to a store first, and the labels are then read back from it; a hotkey's label is set
// from the text just written. Profiles other than "psx" are handed on, except when saving the
// keyboard.
const char* const kLauncherHotkeyKeys[18] = {
    "Fullscreen", "Reset",      "Pause",          "PauseDimmed",   "Turbo",       "WindowBigger",
    "WindowSmaller", "VolumeUp", "VolumeDown",    "DisplayPerf",   "ToggleRenderer", "SolarBrighter",
    "SolarDimmer", "SolarLive", "Rewind",         "SaveStateMenu", "OpenLauncher", "TurboToggle"};

using launcher_values::copy_cut;

namespace {

// Pairs by index with kLauncherHotkeyKeys and the model's hotkey_labels, so all three must keep
// the same order and length: entry 1, "Ctrl+R", belongs to "Reset".
const char* const kHotkeyDefaults[18] = {"Alt+Return", "Ctrl+R", "Shift+P", "P", "Tab", "", "", "Keypad +", "Keypad -",
                                         "F", "R", "", "", "", "F8", "F7", "Ctrl+L", "F9"};

struct BindsState {
    std::string config_path;
    std::string keybinds_path;
    char pad_path[1024];
};
// The path getters return pointers into this object, so text obtained before another
// launcher_binds_load must not be used after it.
BindsState s_binds;


// Returns an empty string when s holds nothing but characters of set. For " Tab " the first kept
// index is 1 and the last is 3, which gives a length of 3.
std::string trim(const std::string& s, const char* set)
{
    const size_t b = s.find_first_not_of(set);
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(set) - b + 1);
}

// Folds an empty value, "None" and "(unbound)" in any letter case into one label. The row is not
// checked here, so callers must pass 0..17.
void set_hotkey_text(LauncherModel* m, int row, const std::string& value)
{
    if (value.empty() || strcasecmp(value.c_str(), "None") == 0 || strcasecmp(value.c_str(), "(unbound)") == 0)
        copy_cut(m->hotkey_labels[row], 32, "(unbound)");
    else
        copy_cut(m->hotkey_labels[row], 32, value.c_str());
}

// Overrides only the hotkeys the file names; a file that cannot be read leaves the labels as they
// were. When a key occurs twice, the later line wins.
void read_keymap(LauncherModel* m)
{
    std::string text;
    if (!launcher::read_file(launcher_binds_config_path(), text)) return;
    bool in_keymap = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Advances before any of the continue statements below, otherwise a skipped line would be
        // read forever.
        start = end + 1;
        const size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        line = line.substr(b);
        line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // For "[KeyMap]" the bracket is at 7, so 6 characters are taken. Without a closing
            // bracket the rest of the line is the name.
            const std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            in_keymap = strcasecmp(name.c_str(), "KeyMap") == 0;
            continue;
        }
        const size_t eq = line.find('=');
        if (!in_keymap || eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq), " \t");
        std::string value = line.substr(eq + 1);
        // A '#' ends the value wherever it stands: "F8 # back" becomes "F8" after the trim.
        const size_t hash = value.find('#');
        if (hash != std::string::npos) value.resize(hash);
        value = trim(value, " \t");
        for (int r = 0; r < 18; ++r)
            if (strcasecmp(key.c_str(), kLauncherHotkeyKeys[r]) == 0) set_hotkey_text(m, r, value);
    }
}

} // namespace

bool launcher_binds_is_psx(const LauncherModel* m)
{
    return m && m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0;
}

const char* launcher_binds_keybinds_path(void)
{
    return s_binds.keybinds_path.empty() ? "keybinds.ini" : s_binds.keybinds_path.c_str();
}

const char* launcher_binds_keybinds_path_given(void) { return s_binds.keybinds_path.c_str(); }

const char* launcher_binds_config_path(void)
{
    return s_binds.config_path.empty() ? "config.ini" : s_binds.config_path.c_str();
}

const char* launcher_binds_psx_pad_path(void)
{
    // Rebuilt on each call, so the result follows the keybinds path of the latest load.
    rui_pad_binds_sibling_path(launcher_binds_keybinds_path(), "input.ini", s_binds.pad_path, sizeof s_binds.pad_path);
    return s_binds.pad_path;
}

void launcher_binds_key_display_name(int32_t code, char* out, size_t size)
{
    char buf[32];
    // Mouse buttons are stored as 512 plus the button number, so 514 shows "Mouse2".
    if (code >= 513 && code <= 517) {
        snprintf(buf, sizeof buf, "Mouse%d", code - 512);
    } else {
        const char* n = code ? psx_sdl_scancode_name(code) : nullptr;
        copy_cut(buf, sizeof buf, n && *n ? n : "(unbound)");
    }
    copy_cut(out, size < 32 ? size : 32, buf);
}

void launcher_binds_reload_player(LauncherModel* m, int index)
{
    if (!m || index < 0 || index > 7) return;
    if (!launcher_binds_is_psx(m)) return launcher_binds_other_reload_player(m, index);
    const char* kb = launcher_binds_keybinds_path();
    for (int row = 0; row < 24; ++row) {
        // the keyboard store keeps five players
        const bool kept = index < 5;
        // Players at index 5..7 have no stored keys; code 0 makes their rows read "(unbound)"
        // without asking the store.
        launcher_binds_key_display_name(kept ? rui_psx_binds_get_slot(kb, index, row, 0) : 0, m->key_labels[index][row], 32);
        launcher_binds_key_display_name(kept ? rui_psx_binds_get_slot(kb, index, row, 1) : 0, m->key_labels_alt[index][row],
                                        32);
        // Pad rows are looked up by the pad's identifier, not by the player's index.
        rui_psx_pad_binds_label(launcher_binds_psx_pad_path(), m->settings.pad_guid[index], row, m->pad_labels[index][row],
                                32);
    }
}

int launcher_binds_load(LauncherModel* m, const char* config_path, const char* keybinds_path)
{
    // Stored before the null check, so the path getters work even when no model is given.
    s_binds.config_path = config_path ? config_path : "";
    s_binds.keybinds_path = keybinds_path ? keybinds_path : "";
    if (!m) return 0;
    if (launcher_binds_is_psx(m)) {
        rui_psx_binds_init(launcher_binds_keybinds_path());
        rui_psx_pad_binds_init(launcher_binds_psx_pad_path());
        launcher_binds_hydrate_psx_pad_names(m);
    } else {
        launcher_binds_other_load(m);
    }
    launcher_binds_refresh(m);
    // The defaults must go in before read_keymap, or they would overwrite the user's choices.
    for (int r = 0; r < 18; ++r) copy_cut(m->hotkey_labels[r], 32, kHotkeyDefaults[r]);
    read_keymap(m);
    return 0;
}

void launcher_binds_refresh(LauncherModel* m)
{
    for (int i = 0; i < 8; ++i) launcher_binds_reload_player(m, i);
}

void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, int32_t code)
{
    // A null model passes this line but stops at the next one, because launcher_binds_is_psx is
    // false for null.
    if (m && !launcher_binds_is_psx(m)) return launcher_binds_other_set_button_slot(m, player, button, slot, code);
    if (!launcher_binds_is_psx(m) || player < 1 || player > 8 || button < 0 || button > 23) return;
    const int p = player - 1;
    const char* kb = launcher_binds_keybinds_path();
    rui_psx_binds_set_slot(kb, p, button, slot, code);
    // Reads back all 24 rows, so the labels show what the store holds after the change. Saving is
    // a separate step in launcher_binds_save_psx_keyboard.
    for (int row = 0; row < 24; ++row) {
        const bool kept = p < 5;
        launcher_binds_key_display_name(kept ? rui_psx_binds_get_slot(kb, p, row, 0) : 0, m->key_labels[p][row], 32);
        launcher_binds_key_display_name(kept ? rui_psx_binds_get_slot(kb, p, row, 1) : 0, m->key_labels_alt[p][row], 32);
    }
}

void launcher_binds_set_button(LauncherModel* m, int player, int button, int32_t code)
{
    launcher_binds_set_button_slot(m, player, button, 0, code);
}

void launcher_binds_save_psx_keyboard(LauncherModel* m, int player)
{
    if (!launcher_binds_is_psx(m) || player < 1 || player > 8) return;
    rui_psx_binds_save(launcher_binds_keybinds_path());
    launcher_binds_reload_player(m, player - 1);
}

void launcher_binds_reset_player(LauncherModel* m, int player)
{
    if (m && !launcher_binds_is_psx(m)) return launcher_binds_other_reset_player(m, player);
    if (!launcher_binds_is_psx(m) || player < 1 || player > 8) return;
    const int p = player - 1;
    if (m->settings.pad_guid[p][0])
        rui_psx_pad_binds_reset(launcher_binds_psx_pad_path(), m->settings.pad_guid[p]);
    else
        rui_psx_binds_reset(launcher_binds_keybinds_path(), p);
    launcher_binds_reload_player(m, p);
}

void launcher_binds_set_hotkey(LauncherModel* m, int row, int32_t keycode, uint32_t mods)
{
    if (!m || row < 0 || row > 17) return;
    // Stays "None" for key 0 and for a key SDL has no name for, so both end up unbound.
    std::string value = "None";
    if (keycode != 0) {
        const char* name = psx_sdl_key_name(keycode);
        if (name && *name) {
            value.clear();
            // Each SDL mask covers the left and right key: mods 0x0041 with the key R gives
            // "Ctrl+Shift+R".
            if (mods & 0x00C0u) value += "Ctrl+";
            if (mods & 0x0300u) value += "Alt+";
            if (mods & 0x0003u) value += "Shift+";
            // The two cuts together leave at most 63 characters, modifiers included.
            value = (value + name).substr(0, 95).substr(0, 63);
        }
    }
    launcher_ini_kv_write(launcher_binds_config_path(), "KeyMap", kLauncherHotkeyKeys[row], value.c_str());
    set_hotkey_text(m, row, value);
}
