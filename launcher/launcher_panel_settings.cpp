// MSU-1 operations of the audio card.
#include "launcher/launcher_panel_settings.h"

#include "launcher/launcher_values.h"

// Flips the MSU-1 switch or stores its folder in the model's settings, doing nothing without a
// model or the offer.
void launcher_model_toggle_msu1(LauncherModel* m)
{
    if (m && m->msu1_offered) m->settings.msu1_enabled = m->settings.msu1_enabled ? 0 : 1;
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* folder)
{
    if (m && m->msu1_offered) launcher_values::put(m->settings.msu1_dir, folder);
}
