// The mod runtime's answers to the drive's image layer.
#include "mods/mod_disc_row.h"

#include "devices/disc/disc_drive_io.h"
#include "mods/mod_disc_layout.h"
#include "mods/mod_disc_patch.h"

using namespace KelvaniteV4;
namespace {

// Bundles the layout and patch functions into one table and hands it to the image layer only while
// there is something to serve. The entries are positional and must follow the member order of
// IsoModRow.
const IsoModRow k_row = {mod_runtime_disc_extent_start, mod_runtime_disc_sector_count,
                         mod_runtime_read_disc_extent,  mod_runtime_patch_disc_sector,
                         mod_runtime_cdda_track_count,  mod_runtime_cdda_track_start,
                         mod_runtime_read_cdda_sector};

bool s_installed = false;

} // namespace

void mod_disc_row_update()
{
    const ModDiscPlan& plan = mod_disc_patch_plan();
    // Evaluated only when called, so each change to the plan or layout needs another call.
    const bool live = !plan.writes.empty() || !plan.overlays.empty() || mod_disc_layout_audio_tracks() != 0 ||
                      mod_disc_layout_has_extents();
    iso_set_mod_row(live ? &k_row : nullptr);
    s_installed = live;
}

bool mod_disc_row_installed() { return s_installed; }
