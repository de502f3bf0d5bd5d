// The neutral row of the mod runtime's neighbour table.
#include "host/frame/host_mod_neighbours.h"

namespace {

// Fills the entries that take nothing and return nothing, so callers can call through the row
// without testing an entry for null.
void nothing() {}
// Clears the caller's flag as well as returning 0, so both ways of reading the answer agree. A
// null flag is accepted.
int nothing_requested(int* flag)
{
    if (flag) *flag = 0;
    return 0;
}
// Answers 1 because savestate_menu_submit refuses both saving and loading when this entry returns
// 0.
int supported() { return 1; }
void ignore_option(const char*, const char*, const char*, const char*) {}
void ignore_enable(const char*, const char*, int) {}
int no_pkg(const char*, const char*) { return 0; }
const DeduzoLauncherCModProvider* no_mods() { return nullptr; }

const HostModNeighbours kNeutral = {
    .mod_note_vsync_forced_off = nothing,
    .mod_disc_request = nothing_requested,
    .mod_on_savestate_loaded = nothing,
    .mod_savestates_supported = supported,
    .mod_feature_set_option = ignore_option,
    .mod_set_option_live = ignore_option,
    .mod_feature_enable = ignore_enable,
    .mod_save_selection = nothing,
    .mod_option_live_capable = no_pkg,
    .mod_option_live_host_only = no_pkg,
    .mod_launcher_provider = no_mods,
};

const HostModNeighbours* s_row = &kNeutral;

} // namespace

const HostModNeighbours* host_mod_neighbours(void) { return s_row; }
// Keeps only the pointer: an entry left null in row stays null and is not filled in from kNeutral.
void host_mod_neighbours_set(const HostModNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_mod_neighbours_reset(void) { s_row = &kNeutral; }
const HostModNeighbours* host_mod_neighbours_neutral(void) { return &kNeutral; }
