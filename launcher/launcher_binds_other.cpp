// Bindings glue of the NES, Genesis, Game Boy, N64, SNES and generic
// profiles over their stores.
#include "launcher/launcher_binds_other.h"

#include <stdio.h>
#include <string.h>

#include "launcher/console_pad_specs.h"
#include "launcher/gb_binds.h"
#include "launcher/generic_keybinds.h"
#include "launcher/genesis_binds.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_values.h"
#include "launcher/n64_binds.h"
#include "launcher/nes_binds.h"
#include "launcher/snes_pad_map.h"
#include "platform/psx_sdl_gamepad.h"

using launcher_values::clamp;
using launcher_values::copy_cut;

namespace {

// Picks a binding store from the profile's id and moves bindings between that store and the
// model's label rows. Each entry point checks its player and row, changes the store, and where
// labels are affected refreshes them, mostly by reading the store back. Players are 1-based at the
// editing entry points but 0-based in the model's arrays and in most stores, hence the player - 1
// steps. Keys come from the keybinds path given at load or from a store's own default file, while
// SNES pad maps live in the config file. The N64 store shares its key bindings among all players,
// so its edits refresh every player.
enum Store { kGeneric, kNes, kGenesis, kGb, kN64, kSnes };

// Page rows to generic buttons: SNES (and unknown profiles) and "gba".
const int kSnesRows[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
// This page has no rows for generic buttons 2 and 3, so row 6 maps to button 4 here but to button
// 2 in the SNES table.
const int kGbaRows[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

// A null model or profile has the id "" and yields kGeneric. Methods that return unless the store
// is kNes, kSnes or kN64 therefore reject a null model too and may use m afterwards.
Store store_of(const LauncherModel* m)
{
    const char* id = launcher_binds_profile_id(m);
    if (!strcmp(id, "nes")) return kNes;
    if (!strcmp(id, "genesis")) return kGenesis;
    if (!strcmp(id, "gb") || !strcmp(id, "gbc")) return kGb;
    if (!strcmp(id, "n64")) return kN64;
    if (!strcmp(id, "snes")) return kSnes;
    return kGeneric;
}

bool is_gba(const LauncherModel* m) { return !strcmp(launcher_binds_profile_id(m), "gba"); }

// The host's keybinds path; null lets each store take its own file name.
const char* kb_path()
{
    // Uses the path as given, because launcher_binds_keybinds_path would put "keybinds.ini" in
    // place of an empty one and hide that none was set.
    const char* p = launcher_binds_keybinds_path_given();
    return p && *p ? p : nullptr;
}

const char* n64_cfg() { return kb_path() ? kb_path() : "input.cfg"; }

const char* n64_pad_path()
{
    // One static buffer, rewritten on each call; use the result before calling again with another
    // path in force.
    static char path[1024];
    rui_n64_pad_binds_path(n64_cfg(), path, sizeof path);
    return path;
}

void key_text(int32_t code, char* out) { launcher_binds_key_display_name(code, out, 32); }

// Returns the row count and sets the matching table. Callers must bound the row by this count
// before indexing, as the two tables differ in length.
int generic_rows(const LauncherModel* m, const int** map)
{
    *map = is_gba(m) ? kGbaRows : kSnesRows;
    return is_gba(m) ? 10 : 12;
}

// When set, the host keeps the NES bindings, and most NES paths here leave both the store and the
// labels alone. Needs a model that is not null.
bool nes_host_managed(const LauncherModel* m) { return m->bindings_in_settings != 0; }

// An axis shows its SDL name plus a sign, for example "leftx-" for axis 0 with direction -1.
// Direction 0 counts as positive.
void genesis_pad_text(int32_t kind, int32_t code, int32_t direction, char* out)
{
    char buf[32];
    if (kind == GENESIS_PAD_BUTTON) {
        const char* s = psx_sdl_gamepad_string_for_button(code);
        copy_cut(buf, sizeof buf, s && *s ? s : "(unbound)");
    } else if (kind == GENESIS_PAD_AXIS) {
        const char* s = psx_sdl_gamepad_string_for_axis(code);
        snprintf(buf, sizeof buf, "%s%c", s && *s ? s : "axis", direction < 0 ? '-' : '+');
    } else {
        copy_cut(buf, sizeof buf, "(unbound)");
    }
    copy_cut(out, 32, buf);
}

// Takes a 0-based player, while both stores count from 1. Keys and pad inputs are ordered
// differently in their stores, so each row goes through its own mapping.
void snes_reload(LauncherModel* m, int p)
{
    SnesPadMap map;
    snes_pad_map_read(launcher_binds_config_path(), p + 1, map);
    for (int row = 0; row < 12; ++row) {
        key_text(deduzoui_keybinds_get_button(p + 1, kSnesRows[row]), m->key_labels[p][row]);
        snes_pad_token_label(map[rui_snes_pad_binds_index_from_ui(row)], m->pad_labels[p][row], 32);
    }
}

// Needed after N64 edits: every player's key column shows the same device 0 bindings, so a change
// for one alters all eight.
void reload_all(LauncherModel* m)
{
    for (int i = 0; i < 8; ++i) launcher_binds_other_reload_player(m, i);
}

} // namespace

const char* launcher_binds_profile_id(const LauncherModel* m)
{
    return m && m->profile && m->profile->id ? m->profile->id : "";
}

void launcher_binds_other_load(LauncherModel* m)
{
    switch (store_of(m)) {
    case kNes:
        if (nes_host_managed(m)) {
            // The host's settings count as on from 0 upwards; only a negative value turns the
            // switch off.
            m->zapper_mouse = m->settings.zapper_mouse_setting >= 0;
            m->zapper_crosshair = m->settings.zapper_crosshair_setting >= 0;
            return;
        }
        rui_nes_binds_init(kb_path());
        {
            // Both switches start as on, which is what remains if the getter leaves them
            // untouched.
            int mouse = 1, crosshair = 1;
            rui_nes_zapper_get(kb_path(), &mouse, &crosshair);
            m->zapper_mouse = mouse ? 1 : 0;
            m->zapper_crosshair = crosshair ? 1 : 0;
        }
        launcher_binds_refresh_camera(m);
        break;
    case kGenesis: rui_genesis_binds_init(kb_path()); break;
    case kGb: rui_gb_binds_init(kb_path()); break;
    case kN64:
        rui_n64_binds_init(n64_cfg());
        rui_n64_pad_binds_init(n64_pad_path());
        break;
    case kSnes:
    // The later calls to this store pass no path either, so the file is settled here.
    case kGeneric: deduzoui_keybinds_init(nullptr); break;
    }
}

void launcher_binds_other_reload_player(LauncherModel* m, int p)
{
    if (!m || p < 0 || p > 7) return;
    switch (store_of(m)) {
    case kNes:
        if (nes_host_managed(m)) return;
        // Players past the store's count get code 0 and so show "(unbound)" instead of keeping old
        // text.
        for (int b = 0; b < NES_BIND_BUTTONS; ++b)
            key_text(p < NES_BIND_PLAYERS ? rui_nes_binds_get(kb_path(), p, b) : 0, m->key_labels[p][b]);
        break;
    case kGenesis:
        if (p >= GENESIS_BIND_PLAYERS) return;
        for (int b = 0; b < GENESIS_BIND_BUTTONS; ++b) {
            key_text(rui_genesis_binds_get_key(kb_path(), p, b), m->key_labels[p][b]);
            int32_t kind = 0, code = 0, dir = 0;
            rui_genesis_binds_get_pad(kb_path(), p, b, &kind, &code, &dir);
            genesis_pad_text(kind, code, dir, m->pad_labels[p][b]);
        }
        break;
    case kGb:
        if (p != 0) return;
        for (int a = 0; a < GB_BIND_ACTIONS; ++a) {
            key_text(rui_gb_binds_get_slot(kb_path(), a, 0), m->key_labels[0][a]);
            key_text(rui_gb_binds_get_slot(kb_path(), a, 1), m->key_labels_alt[0][a]);
        }
        break;
    case kN64:
        for (int in = 0; in < N64_BIND_INPUTS; ++in) {
            int32_t kind = 0, value = -1;
            // Device 0 holds the keys and is common to all players; the pad labels below depend on
            // each player's own pad identifier.
            rui_n64_binds_get(n64_cfg(), 0, in, 0, &kind, &value);
            rui_n64_binds_label(kind, value, m->key_labels[p][in], 32);
            rui_n64_pad_binds_source(n64_pad_path(), m->settings.pad_guid[p], in, m->pad_labels[p][in], 32);
        }
        break;
    case kSnes:
        if (p < 2) snes_reload(m, p);
        break;
    case kGeneric:
        if (p < 2) {
            const int* map;
            const int n = generic_rows(m, &map);
            for (int row = 0; row < n; ++row) key_text(deduzoui_keybinds_get_button(p + 1, map[row]), m->key_labels[p][row]);
        }
        break;
    }
}

void launcher_binds_other_set_button_slot(LauncherModel* m, int player, int button, int slot, int32_t code)
{
    // Only the lower bound of button is checked here, since the upper bound differs by store and
    // is tested in each case.
    if (!m || player < 1 || player > 8 || button < 0) return;
    const int p = player - 1;
    switch (store_of(m)) {
    case kNes:
        if (nes_host_managed(m) || player > NES_BIND_PLAYERS || button >= NES_BIND_BUTTONS || slot) return;
        rui_nes_binds_set(kb_path(), p, button, code);
        // Reads the key back instead of showing code directly, so the label matches what the store
        // kept.
        key_text(rui_nes_binds_get(kb_path(), p, button), m->key_labels[p][button]);
        break;
    case kGenesis:
        if (player > 2 || button >= GENESIS_BIND_BUTTONS || slot) return;
        rui_genesis_binds_set_key(kb_path(), p, button, code);
        key_text(rui_genesis_binds_get_key(kb_path(), p, button), m->key_labels[p][button]);
        break;
    case kGb:
        if (player != 1 || button >= GB_BIND_ACTIONS || slot < 0 || slot > 1) return;
        rui_gb_binds_set_slot(kb_path(), button, slot, code);
        // Reloads the whole page, so both key slots of every action are shown as stored.
        launcher_binds_other_reload_player(m, 0);
        break;
    case kN64:
        if (button >= N64_BIND_INPUTS || slot) return;
        rui_n64_binds_set(n64_cfg(), 0, button, 0, N64_BIND_KEY, code);
        reload_all(m);
        break;
    case kSnes:
    case kGeneric: {
        const int* map;
        const int n = generic_rows(m, &map);
        if (player > 2 || button >= n || slot) return;
        // The page row is translated first: on a "gba" page row 4 sets button 0. The store is
        // saved before the label is read back.
        deduzoui_keybinds_set_button(player, map[button], code);
        deduzoui_keybinds_save();
        key_text(deduzoui_keybinds_get_button(player, map[button]), m->key_labels[p][button]);
        break;
    }
    }
}

// Kind 1 is a button and kind 2 an axis with a direction; for the N64 and Genesis stores any other
// kind clears the row. Each store sets its own limit for player and row.
void launcher_binds_other_set_pad_button(LauncherModel* m, int player, int row, int kind, int code, int direction)
{
    if (!m || player < 1 || player > 8 || row < 0) return;
    const int p = player - 1;
    switch (store_of(m)) {
    case kSnes:
        if (player > 2 || row > 11) return;
        // The label changes only if the bind reports success; otherwise the old text stays.
        if (snes_pad_map_bind(launcher_binds_config_path(), player, row, kind, code, direction)) {
            SnesPadMap map;
            snes_pad_map_read(launcher_binds_config_path(), player, map);
            snes_pad_token_label(map[rui_snes_pad_binds_index_from_ui(row)], m->pad_labels[p][row], 32);
        }
        break;
    case kN64: {
        const char* guid = m->settings.pad_guid[p];
        // The mapping is filed under the pad's identifier, so without one there is nowhere to put
        // it.
        if (row >= N64_BIND_INPUTS || !guid[0]) return;
        rui_n64_pad_binds_set(n64_pad_path(), guid, row, kind, code, direction);
        rui_n64_pad_binds_remember(n64_pad_path(), guid, m->pad_device_name[p], -1);
        // The same input also goes into device 1 of the key file. Axis 1 with direction -1 is
        // written there as N64_BIND_AXIS_NEG with value 1, since the sign is part of the kind.
        if (kind == 1)
            rui_n64_binds_set(n64_cfg(), 1, row, 0, N64_BIND_BUTTON, code);
        else if (kind == 2)
            rui_n64_binds_set(n64_cfg(), 1, row, 0, direction < 0 ? N64_BIND_AXIS_NEG : N64_BIND_AXIS_POS, code);
        else
            rui_n64_binds_set(n64_cfg(), 1, row, 0, N64_BIND_NONE, -1);
        rui_n64_pad_binds_source(n64_pad_path(), guid, row, m->pad_labels[p][row], 32);
        break;
    }
    case kGenesis: {
        if (player > 2 || row >= GENESIS_BIND_BUTTONS) return;
        const int32_t k = kind == 1 ? GENESIS_PAD_BUTTON : kind == 2 ? GENESIS_PAD_AXIS : GENESIS_PAD_NONE;
        rui_genesis_binds_set_pad(kb_path(), p, row, k, code, direction);
        int32_t sk = 0, sc = 0, sd = 0;
        rui_genesis_binds_get_pad(kb_path(), p, row, &sk, &sc, &sd);
        genesis_pad_text(sk, sc, sd, m->pad_labels[p][row]);
        break;
    }
    // The NES, Game Boy and generic profiles take no pad input through this method.
    default: break;
    }
}

void launcher_binds_other_reset_player(LauncherModel* m, int player)
{
    if (!m || player < 1 || player > 8) return;
    const int p = player - 1;
    switch (store_of(m)) {
    case kNes:
        if (nes_host_managed(m) || player > NES_BIND_PLAYERS) return;
        rui_nes_binds_reset(kb_path(), p);
        break;
    case kGenesis:
        if (player > 2) return;
        rui_genesis_binds_reset(kb_path(), p);
        break;
    case kGb:
        if (player != 1) return;
        rui_gb_binds_reset(kb_path());
        break;
    case kN64:
        // A player with a known pad resets that pad's mapping and device 1 while the keys stay;
        // any other player resets the shared keys of device 0.
        if (launcher_player_pad_known(m, p)) {
            rui_n64_pad_binds_reset(n64_pad_path(), m->settings.pad_guid[p]);
            rui_n64_binds_reset_device(n64_cfg(), 1);
        } else {
            rui_n64_binds_reset_device(n64_cfg(), 0);
        }
        reload_all(m);
        // Returns early because reload_all has already refreshed this player along with the
        // others.
        return;
    case kSnes:
    case kGeneric:
        if (player > 2) return;
        deduzoui_keybinds_reset_player(player);
        deduzoui_keybinds_save();
        // The SNES pad map is kept apart from the keys, so it needs its own reset to defaults.
        if (store_of(m) == kSnes) {
            SnesPadMap map;
            snes_pad_map_defaults(map);
            snes_pad_map_write(launcher_binds_config_path(), player, map);
        }
        break;
    }
    launcher_binds_other_reload_player(m, p);
}

// Both slots can be written, but the page's key label shows slot 0 only.
void launcher_binds_set_field(LauncherModel* m, int player, int input, int slot, int kind, int value)
{
    if (store_of(m) != kN64 || player < 1 || player > 8 || input < 0 || input >= N64_BIND_INPUTS || slot < 0 ||
        slot > 1)
        return;
    // A key goes to device 0 whatever the player uses. Other kinds, clearing included, follow the
    // player's source: with source 2, N64_BIND_NONE clears the slot on device 1, otherwise on
    // device 0.
    const bool pad = kind != N64_BIND_KEY && m->settings.input_source[player - 1] == 2;
    rui_n64_binds_set(n64_cfg(), pad ? 1 : 0, input, slot, kind, kind == N64_BIND_NONE ? -1 : value);
    reload_all(m);
}

void launcher_binds_refresh_camera(LauncherModel* m)
{
    // The store test comes first because nes_host_managed reads the model, which may be null until
    // kNes is confirmed.
    if (store_of(m) != kNes || nes_host_managed(m)) return;
    for (int a = 0; a < NES_CAMERA_ACTIONS; ++a) key_text(rui_nes_camera_bind_get(kb_path(), a), m->camera_labels[a]);
}

void launcher_binds_set_camera(LauncherModel* m, int action, int32_t code)
{
    if (store_of(m) != kNes || nes_host_managed(m) || action < 0 || action >= NES_CAMERA_ACTIONS) return;
    rui_nes_camera_bind_set(kb_path(), action, code);
    key_text(rui_nes_camera_bind_get(kb_path(), action), m->camera_labels[action]);
}

void launcher_binds_reset_camera(LauncherModel* m)
{
    if (store_of(m) != kNes || nes_host_managed(m)) return;
    rui_nes_camera_bind_reset(kb_path());
    launcher_binds_refresh_camera(m);
}

// Stores any nonzero value as 1. The model's zapper_mouse and zapper_crosshair are not changed
// here.
void launcher_binds_set_zapper(LauncherModel* m, int mouse, int crosshair)
{
    if (store_of(m) != kNes) return;
    rui_nes_zapper_set(kb_path(), mouse ? 1 : 0, crosshair ? 1 : 0);
}

// ---- SNES pad profiles ----

void launcher_binds_save_snes_gamepad(LauncherModel* m, int player)
{
    if (store_of(m) != kSnes || player < 1 || player > 2) return;
    const int p = player - 1;
    if (!m->settings.pad_guid[p][0]) return;
    SnesPadMap map;
    snes_pad_map_read(launcher_binds_config_path(), player, map);
    snes_pad_profile_save(launcher_binds_config_path(), m->settings.pad_guid[p], map,
                          clamp(m->settings.deadzone[p], 0, 100),
                          m->pad_device_name[p][0] ? m->pad_device_name[p] : nullptr);
}

void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name)
{
    if (store_of(m) != kSnes || player < 1 || player > 2 || !name || !*name) return;
    const int p = player - 1;
    if (!m->settings.pad_guid[p][0]) return;
    snes_pad_profile_rename(launcher_binds_config_path(), m->settings.pad_guid[p], name);
    copy_cut(m->pad_device_name[p], 64, name);
}

// Removes the stored profile only; the player's current map, name and labels stay as they are.
void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player)
{
    if (store_of(m) != kSnes || player < 1 || player > 2) return;
    const int p = player - 1;
    if (m->settings.pad_guid[p][0]) snes_pad_profile_delete(launcher_binds_config_path(), m->settings.pad_guid[p]);
}

void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player)
{
    if (store_of(m) != kSnes || player < 1 || player > 2) return;
    const int p = player - 1;
    if (!m->settings.pad_guid[p][0]) return;
    // The dead zone used when the profile supplies none.
    int32_t deadzone = 10;
    char name[64] = "";
    snes_pad_profile_apply(launcher_binds_config_path(), player, m->settings.pad_guid[p], &deadzone, name,
                           sizeof name);
    m->settings.deadzone[p] = deadzone;
    // An empty name means the profile gave none, so the name already shown is kept.
    if (name[0]) copy_cut(m->pad_device_name[p], 64, name);
    // The pad labels are drawn from the player's map in the config file, so they must be read
    // again after a profile is applied.
    snes_reload(m, p);
}

int launcher_binds_snes_profile_exists(const char* guid)
{
    return guid && *guid && snes_pad_profile_exists(launcher_binds_config_path(), guid);
}

// Works in two passes: the first gives a connected pad to each player who is set to use one but
// has no identifier, the second fills in names. The order matters, because pads assigned in the
// first pass are named in the second.
void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherConnectedPad* pads, int count)
{
    if (store_of(m) != kSnes) return;
    // Without a pad list the second pass still runs and can take names from stored profiles.
    if (!pads) count = 0;
    for (int p = 0; p < 2; ++p) {
        if (m->settings.input_source[p] != 2 || m->settings.pad_guid[p][0] || count < 1) continue;
        const int other = 1 - p;
        // Read inside the loop so that player 2 sees what player 1 was just given: with two
        // different pads and no identifiers, player 1 takes the first and player 2 skips it for
        // the second.
        const char* taken = m->settings.input_source[other] == 2 ? m->settings.pad_guid[other] : "";
        for (int i = 0; i < count; ++i) {
            if (!pads[i].guid[0] || (taken[0] && strcmp(pads[i].guid, taken) == 0)) continue;
            launcher_model_set_source(m, p, 2, pads[i].id, pads[i].name, pads[i].guid);
            launcher_binds_apply_snes_pad_profile(m, p + 1);
            break;
        }
    }
    for (int p = 0; p < 2; ++p) {
        if (!launcher_player_pad_known(m, p)) continue;
        char name[64];
        // A name stored in the profile wins over the one the connected pad reports.
        if (snes_pad_profile_value(launcher_binds_config_path(), m->settings.pad_guid[p], "Name", name, sizeof name)) {
            copy_cut(m->pad_device_name[p], 64, name);
            continue;
        }
        for (int i = 0; i < count; ++i)
            if (strcmp(pads[i].guid, m->settings.pad_guid[p]) == 0) {
                copy_cut(m->pad_device_name[p], 64, pads[i].name);
                m->pad_device_id[p] = pads[i].id;
                break;
            }
    }
}

// ---- N64 pad profiles ----

void launcher_binds_save_n64_gamepad(LauncherModel* m, int player)
{
    if (store_of(m) != kN64 || player < 1 || player > 8) return;
    const int p = player - 1;
    if (!launcher_player_pad_known(m, p)) return;
    const char* guid = m->settings.pad_guid[p];
    char name[64];
    launcher_pad_profile_name(m, p, name, sizeof name);
    // Looked up and passed back in, so that saving does not lose whether the user chose the name.
    const int custom = rui_n64_pad_binds_name_is_custom(n64_pad_path(), guid);
    rui_n64_pad_binds_save_profile(n64_pad_path(), guid, name, custom, clamp(m->settings.deadzone[p], 0, 100));
    copy_cut(m->pad_device_name[p], 64, name);
    reload_all(m);
}

void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name)
{
    if (store_of(m) != kN64 || player < 1 || player > 8 || !name || !*name) return;
    const int p = player - 1;
    if (!m->settings.pad_guid[p][0]) return;
    rui_n64_pad_binds_rename(n64_pad_path(), m->settings.pad_guid[p], name);
    copy_cut(m->pad_device_name[p], 64, name);
}

void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player)
{
    if (store_of(m) != kN64 || player < 1 || player > 8) return;
    const int p = player - 1;
    if (!m->settings.pad_guid[p][0]) return;
    // A copy is needed because the loop below resets players, this one included, and later
    // comparisons would otherwise run against a changed identifier.
    char guid[40];
    copy_cut(guid, sizeof guid, m->settings.pad_guid[p]);
    rui_n64_pad_binds_delete(n64_pad_path(), guid);
    // Every player using the deleted pad is moved to source 1 without a pad, not only the one who
    // asked.
    for (int o = 0; o < 8; ++o)
        if (m->settings.input_source[o] == 2 && strcmp(m->settings.pad_guid[o], guid) == 0)
            launcher_model_set_source(m, o, 1, 0, nullptr, nullptr);
    reload_all(m);
}
