// The disc tray over the drive's roster (see disc_tray.h).
#include "host/drive/disc_tray.h"

#include <stdio.h>

#include "devices/cdrom/cdrom.h"
#include "host/menu/host_menu_neighbours.h"
#include "state/psx_netplay.h"
#include "state/psx_rewind.h"

namespace {

struct Tray {
    HostDiscChangeHook hook = nullptr;
    void* context = nullptr;
    int episode_disc = 0; // a mod's request being answered
    bool episode_tried = false;
};
Tray s_tray;
HostDriveNeighbours s_row;

int roster_discs() { return cdrom_disc_roster_count() >= 2 ? cdrom_disc_roster_count() : 0; }

void slots_changed() { host_menu_neighbours()->savestate_menu_note_slots_changed(); }

} // namespace

int psx_disc_tray_cycle(int requested, int origin)
{
    (void)origin;
    const int count = roster_discs();
    const bool netplay = psx_netplay_active() != 0;
    if (count == 0) {
        if (requested != 0) return DISC_TRAY_NO_ROSTER;
        if (netplay) return DISC_TRAY_NETPLAY;
        debug_force_cd_reinsert();
        return DISC_TRAY_OK;
    }
    if (requested < 0 || requested > count) return DISC_TRAY_OUT_OF_RANGE;
    if (netplay) return DISC_TRAY_NETPLAY;
    if (requested == 0) {
        debug_force_cd_reinsert();
        return DISC_TRAY_OK;
    }
    const int from = cdrom_disc_selected();
    if (!cdrom_disc_select(requested)) {
        psx_rewind_discard_history();
        return DISC_TRAY_OPEN_FAILED;
    }
    if (cdrom_disc_selected() == from) {
        slots_changed();
        return DISC_TRAY_OK;
    }
    // the snapshots belong to the other disc
    psx_rewind_discard_history();
    slots_changed();
    printf("kelvanite: disc %d -> %d (%s)\n", from, requested, cdrom_disc_roster_path(requested));
    if (s_tray.hook) s_tray.hook(s_tray.context, requested, cdrom_disc_roster_path(requested));
    return DISC_TRAY_OK;
}

int psx_disc_tray_auto_poll(int requested, int armed)
{
    if (requested != s_tray.episode_disc) {
        s_tray.episode_disc = requested;
        s_tray.episode_tried = false;
    }
    if (requested < 1 || !armed || s_tray.episode_tried) return -1;
    if (roster_discs() && cdrom_disc_selected() == requested) return -1;
    s_tray.episode_tried = true;
    return psx_disc_tray_cycle(requested, DISC_TRAY_FROM_MOD);
}

int psx_disc_tray_disc_count(void) { return roster_discs(); }
int psx_disc_tray_mounted_disc(void) { return roster_discs() ? cdrom_disc_selected() : 0; }
const char* psx_disc_tray_disc_path(int disc) { return roster_discs() ? cdrom_disc_roster_path(disc) : nullptr; }

void psx_disc_tray_set_host_hook(HostDiscChangeHook hook, void* context)
{
    s_tray.hook = hook;
    s_tray.context = context;
}

void psx_disc_tray_reset_session(void)
{
    s_tray.episode_disc = 0;
    s_tray.episode_tried = false;
}

void host_disc_tray_row_install(void)
{
    s_row = *host_drive_neighbours();
    s_row.disc_tray_cycle = psx_disc_tray_cycle;
    s_row.disc_tray_auto_poll = psx_disc_tray_auto_poll;
    s_row.disc_tray_disc_count = psx_disc_tray_disc_count;
    s_row.disc_tray_mounted_disc = psx_disc_tray_mounted_disc;
    s_row.disc_tray_disc_path = psx_disc_tray_disc_path;
    s_row.disc_tray_set_host_hook = psx_disc_tray_set_host_hook;
    host_drive_neighbours_set(&s_row);
}
