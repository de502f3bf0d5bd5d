// Transfer Pak ports, audio device, solar sensor, integer scale, HD pack
// and light-gun switches of the launcher model.
#include "launcher/launcher_model_features.h"

#include <string.h>

#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_values.h"

using launcher_values::clamp;
using launcher_values::copy_cut;

namespace {

// Edits the launcher model's media settings in memory. Each setter first checks for a null model,
// and most also check the feature's offered flag or, for the Transfer Pak, this port test; a
// failed check leaves the model untouched. Changing a cartridge or save path ends in
// lm_inspect_tpak, so the stored summary follows the paths. The light gun toggles flip a live flag
// first, then zapper_changed stores it where the current binding mode keeps it.
bool port_shown(const LauncherModel* m, int port) { return m && port >= 0 && port < launcher_model_pak_ports(m); }

// Blanks and tabs off both ends, cut to the field.
void put_trimmed(char* out, size_t size, const char* text)
{
    // Null counts as empty text, so it clears the field.
    if (!text) text = "";
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = strlen(text);
    while (n && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    // One byte is kept for the terminator: a field of 8 holds at most 7 characters. The size must
    // be at least 1, since 0 would wrap around here.
    if (n > size - 1) n = size - 1;
    // The text may lie inside the same field, so the copy has to tolerate overlap.
    memmove(out, text, n);
    out[n] = 0;
}

// Expects the live flag to be flipped already. In settings mode only the row that changed is
// written, with off stored as -1 rather than 0; otherwise both flags go to the bindings together.
void zapper_changed(LauncherModel* m, bool mouse_row)
{
    if (m->bindings_in_settings) {
        if (mouse_row)
            m->settings.zapper_mouse_setting = m->zapper_mouse ? 1 : -1;
        else
            m->settings.zapper_crosshair_setting = m->zapper_crosshair ? 1 : -1;
    } else {
        launcher_binds_set_zapper(m, m->zapper_mouse, m->zapper_crosshair);
    }
}

} // namespace

int launcher_model_pak_ports(const LauncherModel* m)
{
    if (!m) return 0;
    int n = launcher_model_visible_player_count(m);
    const bool per_player = m->profile && m->profile->pak_ports > 0;
    // With four visible players and a host count of 2 this gives 2; a profile with pak_ports above
    // 0 keeps all 4.
    if (!per_player && n > m->tpak_ports) n = m->tpak_ports;
    // The upper bound of 4 also keeps the port index within 0..3 for every caller that tests
    // port_shown.
    return clamp(n, 0, 4);
}

// Checks the fixed range 0..3 instead of the shown ports, so a port that is currently hidden can
// be inspected too.
void lm_inspect_tpak(LauncherModel* m, int port)
{
    if (!m || port < 0 || port > 3) return;
    // Cleared before the early return below, so a removed cartridge or a failed inspection leaves
    // no summary of the previous one.
    memset(m->tpak_info[port], 0, sizeof m->tpak_info[port]);
    m->tpak_inspected[port] = 0;
    const char* cart = m->settings.tpak_paths[port][0];
    const char* save = m->settings.tpak_paths[port][1];
    if (!m->tpak_inspect || !cart[0]) return;
    // The host fills a local record that is copied only on success, so a half-written one never
    // reaches the model.
    uint8_t record[152] = {};
    // An empty save path is passed as null.
    if (m->tpak_inspect(cart, save[0] ? save : nullptr, record)) {
        memcpy(m->tpak_info[port], record, sizeof record);
        m->tpak_inspected[port] = 1;
    }
}

void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path)
{
    if (!port_shown(m, port)) return;
    copy_cut(m->settings.tpak_paths[port][0], sizeof m->settings.tpak_paths[port][0], path);
    // Choosing a cartridge also turns on a port that had been switched off by hand.
    if (m->settings.tpak_paths[port][0][0]) m->settings.tpak_switch[port] = 1;
    lm_inspect_tpak(m, port);
}

void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path)
{
    if (!port_shown(m, port)) return;
    copy_cut(m->settings.tpak_paths[port][1], sizeof m->settings.tpak_paths[port][1], path);
    lm_inspect_tpak(m, port);
}

void launcher_model_clear_tpak(LauncherModel* m, int port)
{
    if (!port_shown(m, port)) return;
    m->settings.tpak_paths[port][0][0] = 0;
    m->settings.tpak_paths[port][1][0] = 0;
    // Back to 0, where the cartridge path decides; with the path now empty the port reads as off.
    m->settings.tpak_switch[port] = 0;
    lm_inspect_tpak(m, port);
}

int launcher_model_tpak_enabled(const LauncherModel* m, int port)
{
    if (!port_shown(m, port)) return 0;
    const int32_t sw = m->settings.tpak_switch[port];
    // The switch has three states: 1 is on, -1 is off, and 0 follows the cartridge path. A port at
    // 0 with a cartridge chosen is on, while the same port at -1 stays off.
    return sw == 1 || (sw == 0 && m->settings.tpak_paths[port][0][0]) ? 1 : 0;
}

void launcher_model_toggle_tpak(LauncherModel* m, int port)
{
    if (!port_shown(m, port)) return;
    // Writes only 1 or -1, so the first toggle ends the automatic state: 0 with a cartridge
    // becomes -1, then 1 on the next toggle.
    m->settings.tpak_switch[port] = launcher_model_tpak_enabled(m, port) ? -1 : 1;
}

void launcher_model_set_audio_device(LauncherModel* m, const char* name)
{
    if (m) copy_cut(m->settings.audio_device, sizeof m->settings.audio_device, name);
}

const char* launcher_model_audio_device_label(const LauncherModel* m)
{
    // The pointer may lead into the model's own settings, so it must not outlive the model, and
    // its text changes with the next device set.
    return m && m->settings.audio_device[0] ? m->settings.audio_device : "(system default)";
}

void launcher_model_set_solar_zip(LauncherModel* m, const char* text)
{
    if (m && m->solar_offered) put_trimmed(m->settings.solar_zip, sizeof m->settings.solar_zip, text);
}

void launcher_model_set_solar_country(LauncherModel* m, const char* text)
{
    if (m && m->solar_offered) put_trimmed(m->settings.solar_country, sizeof m->settings.solar_country, text);
}

void launcher_model_set_solar_source(LauncherModel* m, int source)
{
    // Any nonzero source is stored as 1.
    if (m && m->solar_offered) m->settings.solar_source = source ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel* m, int step)
{
    if (m && m->solar_offered) m->settings.solar_manual_step = clamp(step, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* m, int value)
{
    // Out-of-range values are pulled to the nearest limit: 250 becomes 300 and 2000 becomes 1200.
    if (m && m->solar_offered) m->settings.solar_full_sun = clamp(value, 300, 1200);
}

void launcher_model_toggle_integer_scale(LauncherModel* m)
{
    if (m && m->integer_scale_offered) m->settings.integer_scale = !m->settings.integer_scale;
}

void launcher_model_toggle_hdpack(LauncherModel* m)
{
    if (m && m->hd_pack_offered) m->settings.hd_pack = !m->settings.hd_pack;
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* path)
{
    // Unlike the HD pack switch, the folder is stored even when the pack is not offered.
    if (m) copy_cut(m->settings.hd_pack_dir, sizeof m->settings.hd_pack_dir, path);
}

void launcher_model_toggle_zapper_mouse(LauncherModel* m)
{
    if (!m || !m->zapper_offered) return;
    // Flipped before the call, because zapper_changed reads the new value from the model.
    m->zapper_mouse = !m->zapper_mouse;
    zapper_changed(m, true);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* m)
{
    if (!m || !m->zapper_offered) return;
    m->zapper_crosshair = !m->zapper_crosshair;
    zapper_changed(m, false);
}
