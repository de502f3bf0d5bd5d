// PlayStation gamepad profiles and the players' pad sources.
#include "launcher/launcher_psx_pads.h"

#include <string.h>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_pad_facades.h"
#include "launcher/launcher_values.h"

using launcher_values::copy_cut;

namespace {

// The file key of each binding row. Row numbers are the ids of kPsxPadButtons, and kDefaults below
// gives the source for the same row: row 6 is "cross" with default "a", row 16 is "ls_up" with
// "lefty-".
const char* const kKeys[24] = {"up",     "down", "left",   "right",  "triangle", "circle",  "cross", "square",
                               "l1",     "l2",   "r1",     "r2",     "l3",       "r3",      "start", "select",
                               "ls_up",  "ls_down", "ls_left", "ls_right", "rs_up", "rs_down", "rs_left", "rs_right"};
// SDL's names for gamepad inputs, with a sign for the half of an axis. SDL's Y axes grow
// downwards, so up is the minus half.
const char* const kDefaults[24] = {
    "dpup",    "dpdown",  "dpleft",  "dpright", "y",       "b",       "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start", "back",
    "lefty-",  "lefty+",  "leftx-",  "leftx+",  "righty-", "righty+", "rightx-", "rightx+"};
// Prefixes of the stick keys, rows 16 to 23 above; the list ends in null.
const char* const kProbes[] = {"ls_", "rs_", nullptr};

const char kHeader[] =
    "; Kelvanite input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

const char* pad_path() { return launcher_binds_psx_pad_path(); }

int clamp_pct(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

// Some player other than `self` (of all eight) uses this GUID.
bool held_by_other(const LauncherModel* m, int self, const char* guid)
{
    if (!guid || !*guid) return false;
    // Checks all eight players, including those not currently visible, so a pad reserved by a
    // hidden player counts as taken.
    for (int o = 0; o < 8; ++o)
        if (o != self && launcher_player_pad_known(m, o) && strcmp(m->settings.pad_guid[o], guid) == 0) return true;
    return false;
}

// Looks at lower-numbered players alone, so at launch the players are settled in order and an
// earlier one has the first claim.
bool held_by_earlier(const LauncherModel* m, int self, const char* guid)
{
    if (!guid || !*guid) return false;
    for (int o = 0; o < self; ++o)
        if (launcher_player_pad_known(m, o) && strcmp(m->settings.pad_guid[o], guid) == 0) return true;
    return false;
}

// Returns the first match, so of two connected pads with the same GUID the later one is not
// reached. A null list gives null.
const LauncherConnectedPad* pad_with_guid(const LauncherConnectedPad* pads, int count, const char* guid)
{
    for (int i = 0; pads && i < count; ++i)
        if (strcmp(pads[i].guid, guid) == 0) return &pads[i];
    return nullptr;
}

void take_pad(LauncherModel* m, int p, const LauncherConnectedPad& pad)
{
    launcher_model_set_source(m, p, 2, pad.id, pad.name, pad.guid);
}

} // namespace

// "Gamepad" is treated as a placeholder, so the callers go on looking for a better name. The
// comparison is exact, including case.
bool launcher_pad_name_given(const char* s) { return s && *s && strcmp(s, "Gamepad") != 0; }

// Source 2 is a gamepad; a player set to one but still without a GUID is not known yet. The index
// must be 0 to 7, as it is not checked here.
bool launcher_player_pad_known(const LauncherModel* m, int p)
{
    return m->settings.input_source[p] == 2 && m->settings.pad_guid[p][0];
}

void launcher_pad_profile_name(const LauncherModel* m, int p, char* out, size_t size)
{
    // The made-up name is derived from the GUID, so this can name a pad that is not connected.
    if (launcher_pad_name_given(m->pad_device_name[p]))
        copy_cut(out, size, m->pad_device_name[p]);
    else
        rui_pad_made_up_name(m->settings.pad_guid[p], out, size);
}

const RuiPadSpec kPsxPadSpec = {kKeys, kDefaults, 24, 4, 10, 9, kHeader, kProbes, 0};

RUI_PAD_FACADES(rui_psx_pad_binds, kPsxPadSpec, label)

void launcher_binds_hydrate_psx_pad_names(LauncherModel* m)
{
    if (!launcher_binds_is_psx(m)) return;
    for (int p = 0; p < 8; ++p) {
        // Names already given are kept; just the empty or placeholder ones are looked up in the
        // pad file.
        if (!launcher_player_pad_known(m, p) || launcher_pad_name_given(m->pad_device_name[p])) continue;
        rui_psx_pad_binds_name(pad_path(), m->settings.pad_guid[p], m->pad_device_name[p], 64);
        if (!launcher_pad_name_given(m->pad_device_name[p])) rui_pad_made_up_name(m->settings.pad_guid[p], m->pad_device_name[p], 64);
    }
}

void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherConnectedPad* pads, int count)
{
    if (!launcher_binds_is_psx(m)) return;
    // Unlike the launch preparation, this covers the visible players alone.
    const int n = launcher_model_visible_player_count(m);
    if (n < 1) return;
    const bool present = pads && count >= 1;
    if (count > 8) count = 8;
    for (int p = 0; p < n; ++p) {
        if (m->settings.input_source[p] != 2) continue;
        // Points into the settings instead of copying, so the test after the two picking branches
        // sees whatever GUID the player has by then.
        char* guid = m->settings.pad_guid[p];
        if (!guid[0] && present) {
            // The first pad is the fallback when no connected pad has a GUID that is free. With
            // one pad and two gamepad players, both end up on it.
            const LauncherConnectedPad* pick = &pads[0];
            for (int i = 0; i < count; ++i)
                if (pads[i].guid[0] && !held_by_other(m, p, pads[i].guid)) {
                    pick = &pads[i];
                    break;
                }
            take_pad(m, p, *pick);
        } else if (!guid[0]) {
            // With nothing connected, the remembered pads are tried in file order, so a player can
            // get a profile before the pad is plugged in.
            const int known = rui_psx_pad_binds_known_count(pad_path());
            for (int i = 0; i < known; ++i) {
                char g[40], name[64];
                if (!rui_psx_pad_binds_known_at(pad_path(), i, g, sizeof g, name, sizeof name)) continue;
                // An entry without a GUID lends its name for display and ends the search; the
                // player's source stays as it is.
                if (!g[0]) {
                    copy_cut(m->pad_device_name[p], 64, name[0] ? name : "Controller");
                    break;
                }
                if (held_by_other(m, p, g)) continue;
                char made[64];
                if (!name[0]) rui_pad_made_up_name(g, made, sizeof made);
                // Device id 0, because no connected device stands behind a remembered pad. The
                // made-up text is filled in just when the entry has no name, the one case in which
                // it is used.
                launcher_model_set_source(m, p, 2, 0, name[0] ? name : made, g);
                break;
            }
        }
        if (!guid[0]) continue;
        char remembered[64];
        rui_psx_pad_binds_name(pad_path(), guid, remembered, sizeof remembered);
        const LauncherConnectedPad* pad = present ? pad_with_guid(pads, count, guid) : nullptr;
        if (pad) {
            m->pad_device_id[p] = pad->id;
            // A name the player chose wins over the one the device reports.
            if (rui_psx_pad_binds_name_is_custom(pad_path(), guid)) {
                if (remembered[0]) copy_cut(m->pad_device_name[p], 64, remembered);
            } else if (launcher_pad_name_given(pad->name)) {
                // Compared before the copy overwrites the old name. The file is written on a
                // change alone, so repeated syncs with the same pad do not rewrite it.
                const bool changed = strcmp(m->pad_device_name[p], pad->name) != 0;
                copy_cut(m->pad_device_name[p], 64, pad->name);
                if (changed) rui_psx_pad_binds_remember(pad_path(), guid, pad->name, -1);
            }
        } else {
            // For an absent pad the remembered name comes first, then the name already held, and a
            // made-up one last.
            if (launcher_pad_name_given(remembered))
                copy_cut(m->pad_device_name[p], 64, remembered);
            else if (!launcher_pad_name_given(m->pad_device_name[p]))
                rui_pad_made_up_name(guid, m->pad_device_name[p], 64);
            // Drops the id of a device that is no longer connected, while the GUID stays so that
            // the pad is recognised when it returns.
            m->pad_device_id[p] = 0;
        }
    }
}

void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int index)
{
    if (!launcher_binds_is_psx(m)) return;
    // This index counts from 0 and is clamped; save, rename and delete below take a player number
    // from 1 and ignore one out of range.
    const int p = index < 0 ? 0 : index > 7 ? 7 : index;
    if (!launcher_player_pad_known(m, p)) return;
    char remembered[64];
    rui_psx_pad_binds_name(pad_path(), m->settings.pad_guid[p], remembered, sizeof remembered);
    if (launcher_pad_name_given(remembered)) copy_cut(m->pad_device_name[p], 64, remembered);
    m->settings.deadzone[p] = rui_psx_pad_binds_deadzone(pad_path(), m->settings.pad_guid[p]);
    // Comes after the name and deadzone have been taken from the pad's profile.
    launcher_binds_reload_player(m, p);
}

void launcher_binds_save_psx_gamepad(LauncherModel* m, int player)
{
    if (!launcher_binds_is_psx(m) || player < 1 || player > 8) return;
    const int p = player - 1;
    if (!launcher_player_pad_known(m, p)) return;
    const char* guid = m->settings.pad_guid[p];
    char name[64];
    launcher_pad_profile_name(m, p, name, sizeof name);
    // The flag is read and handed back with the save, so storing a profile does not turn a chosen
    // name into a device name or the reverse.
    const int custom = rui_psx_pad_binds_name_is_custom(pad_path(), guid);
    rui_psx_pad_binds_save_profile(pad_path(), guid, name, custom, clamp_pct(m->settings.deadzone[p]));
    copy_cut(m->pad_device_name[p], 64, name);
    launcher_binds_reload_player(m, p);
}

void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name)
{
    if (!launcher_binds_is_psx(m) || player < 1 || player > 8 || !name || !*name) return;
    const int p = player - 1;
    // Needs just a GUID, so a pad can be renamed even while the player's source is not a gamepad.
    if (!m->settings.pad_guid[p][0]) return;
    rui_psx_pad_binds_rename(pad_path(), m->settings.pad_guid[p], name);
    copy_cut(m->pad_device_name[p], 64, name);
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player)
{
    if (!launcher_binds_is_psx(m) || player < 1 || player > 8) return;
    const int p = player - 1;
    if (!m->settings.pad_guid[p][0]) return;
    // A copy is needed because the loop resets sources, possibly this player's own, while later
    // players still have to be compared with the deleted GUID.
    char guid[40];
    copy_cut(guid, sizeof guid, m->settings.pad_guid[p]);
    rui_psx_pad_binds_delete(pad_path(), guid);
    // All players on the deleted pad move to source 1, visible or not, so none keeps referring to
    // a removed profile.
    for (int o = 0; o < 8; ++o)
        if (m->settings.input_source[o] == 2 && strcmp(m->settings.pad_guid[o], guid) == 0)
            launcher_model_set_source(m, o, 1, 0, nullptr, nullptr);
    launcher_binds_refresh(m);
}

int launcher_binds_psx_known_count(void) { return rui_psx_pad_binds_known_count(pad_path()); }

// Valid indexes run below the known count; the sync above takes a zero result as an entry to skip.
int launcher_binds_psx_known_at(int index, char* guid, size_t guid_size, char* name, size_t name_size)
{
    return rui_psx_pad_binds_known_at(pad_path(), index, guid, guid_size, name, name_size);
}

int launcher_binds_psx_name_is_custom(const char* guid)
{
    if (!guid || !*guid) return 0;
    return rui_psx_pad_binds_name_is_custom(pad_path(), guid);
}

void launcher_binds_set_pad_button(LauncherModel* m, int player, int row, int kind, int code, int direction)
{
    // Other consoles keep their bindings elsewhere, so their calls leave here before the 24-row
    // limit below is applied.
    if (m && !launcher_binds_is_psx(m)) return launcher_binds_other_set_pad_button(m, player, row, kind, code, direction);
    if (!launcher_binds_is_psx(m) || player < 1 || player > 8 || row < 0 || row > 23) return;
    const int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    if (!guid[0]) return;
    rui_psx_pad_binds_set(pad_path(), guid, row, kind, code, direction);
    rui_psx_pad_binds_remember(pad_path(), guid, m->pad_device_name[p], -1);
    // The label is read back after the binding is stored, so the page shows what the file now
    // holds for that row.
    rui_psx_pad_binds_label(pad_path(), guid, row, m->pad_labels[p][row], 32);
}

void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherConnectedPad* pads, int count)
{
    if (!launcher_binds_is_psx(m)) return;
    const bool present = pads && count >= 1;
    if (count > 8) count = 8;
    // Covers all eight players, since a hidden player may still be set to a gamepad.
    for (int p = 0; p < 8; ++p) {
        if (m->settings.input_source[p] != 2) continue;
        if (!m->settings.pad_guid[p][0] && present) {
            const LauncherConnectedPad* pick = &pads[0];
            // Player 1 has no earlier player to collide with and takes the first pad. With pads A
            // and B and player 1 on A, player 2 gets B, and a third player without a GUID falls
            // back to A.
            if (p > 0)
                for (int i = 0; i < count; ++i)
                    if (!held_by_earlier(m, p, pads[i].guid)) {
                        pick = &pads[i];
                        break;
                    }
            take_pad(m, p, *pick);
        }
        // Read after the pick, so a pad taken just above is saved in the same pass.
        const char* guid = m->settings.pad_guid[p];
        if (!guid[0]) continue;
        const int custom = rui_psx_pad_binds_name_is_custom(pad_path(), guid);
        char name[64];
        if (custom) {
            rui_psx_pad_binds_name(pad_path(), guid, name, sizeof name);
            if (!name[0]) rui_pad_made_up_name(guid, name, sizeof name);
        } else {
            launcher_pad_profile_name(m, p, name, sizeof name);
            const LauncherConnectedPad* pad = nullptr;
            // A matching pad with an empty name is passed over, which keeps the name found before
            // it from being blanked.
            for (int i = 0; present && i < count && !pad; ++i)
                if (strcmp(pads[i].guid, guid) == 0 && pads[i].name[0]) pad = &pads[i];
            if (pad) {
                copy_cut(name, sizeof name, pad->name);
                copy_cut(m->pad_device_name[p], 64, name);
                m->pad_device_id[p] = pad->id;
            }
        }
        // Done for each gamepad player with a GUID, so the file holds the current name and
        // deadzone, limited to 0 to 100, when the game starts.
        rui_psx_pad_binds_save_profile(pad_path(), guid, name, custom, clamp_pct(m->settings.deadzone[p]));
    }
}
