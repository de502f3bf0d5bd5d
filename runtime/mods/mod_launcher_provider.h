// The launcher's mod provider: one static table of plain functions through
// which the launcher lists the catalogue, changes the player's selection,
// installs and removes packages and commits before play. Every slot works
// on the mod runtime's one state; the context word is null and ignored.
#pragma once
#include "deduzo_launcher_c.h"

namespace KelvaniteV4 {

const DeduzoLauncherCModProvider* mod_runtime_launcher_provider();
void mod_runtime_set_hide_hidden_features(bool hide);

} // namespace KelvaniteV4
