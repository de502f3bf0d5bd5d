// What the frame-loop units (the VBlank frame, pauses, the interpolation
// schedule), the mods' host setters, the in-game menu host and the
// launcher bridge ask of the mod runtime: the forced-vsync note, disc
// requests, save-state support and the loaded hook, feature options (set,
// live, enabled, saved, live capability) and the launcher's mod provider.
// The neutral row answers as a build without the mod runtime: nothing
// requested, save states supported, options ignored and not live, no
// provider. The mod runtime installs its row when it starts.
#pragma once

#include "deduzo_launcher_c.h"

typedef struct HostModNeighbours {
    void (*mod_note_vsync_forced_off)(void);
    int (*mod_disc_request)(int* flag);
    void (*mod_on_savestate_loaded)(void);
    int (*mod_savestates_supported)(void);
    void (*mod_feature_set_option)(const char* package, const char* feature, const char* option, const char* value);
    void (*mod_set_option_live)(const char* package, const char* feature, const char* option, const char* value);
    void (*mod_feature_enable)(const char* package, const char* feature, int on);
    void (*mod_save_selection)(void);
    int (*mod_option_live_capable)(const char* package, const char* feature);
    int (*mod_option_live_host_only)(const char* package, const char* feature);
    const DeduzoLauncherCModProvider* (*mod_launcher_provider)(void);
} HostModNeighbours;

// The row in force (never null).
const HostModNeighbours* host_mod_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_mod_neighbours_set(const HostModNeighbours* row);
void host_mod_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostModNeighbours* host_mod_neighbours_neutral(void);
