// Working-settings operations of the display and audio panels.
#include "launcher/launcher_panel_settings.h"

#include "launcher/launcher_values.h"

using launcher_values::put;

void launcher_model_toggle_integer_scale(LauncherModel* m)
{
    if (m && m->integer_scale_offered) m->settings.integer_scale = m->settings.integer_scale ? 0 : 1;
}

void launcher_model_toggle_hdpack(LauncherModel* m)
{
    if (m && m->hd_pack_offered) m->settings.hd_pack = m->settings.hd_pack ? 0 : 1;
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* folder)
{
    if (m && m->hd_pack_offered) put(m->settings.hd_pack_dir, folder);
}

const char* launcher_model_audio_device_label(const LauncherModel* m)
{
    if (!m || !m->settings.audio_device[0]) return "(system default)";
    return m->settings.audio_device;
}

void launcher_model_set_audio_device(LauncherModel* m, const char* name)
{
    if (m) put(m->settings.audio_device, name);
}

void launcher_model_toggle_msu1(LauncherModel* m)
{
    if (m && m->msu1_offered) m->settings.msu1_enabled = m->settings.msu1_enabled ? 0 : 1;
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* folder)
{
    if (m && m->msu1_offered) put(m->settings.msu1_dir, folder);
}
