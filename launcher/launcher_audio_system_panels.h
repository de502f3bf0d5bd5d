// The settings page's AUDIO card (sample rate unless the console's rate is
// fixed, volume, output device, high-quality sound, MSU-1 music, the
// launcher language) and SYSTEM card (the BIOS choice, the switch back to
// the bundled BIOS and the FMV optimisation build). Both edit the model
// and start model actions only.
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

// Whether the disc image is chosen well enough to train on it.
bool system_disc_chosen(const LauncherModel* m);
// The picker's title for a named BIOS ("Select <name>"), kept in a static
// buffer until the next call.
const char* named_bios_picker_title(const char* name);

void panel_audio_draw(LauncherModel* model, const LauncherTheme& theme);
void draw_audio_controls(LauncherModel* model, const LauncherTheme& theme);
void panel_system_draw(LauncherModel* model, const LauncherTheme& theme);
void draw_system_controls(LauncherModel* model, const LauncherTheme& theme);
