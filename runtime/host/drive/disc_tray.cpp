// The disc tray over the drive's roster (see disc_tray.h).
#include "host/drive/disc_tray.h"

#include <stdio.h>

#include "devices/cdrom/cdrom.h"
#include "host/menu/host_menu_neighbours.h"
#include "psx_guest_clock.h"
#include "state/psx_netplay.h"
#include "state/psx_rewind.h"

namespace {

// Runs disc changes and re-insertions and keeps a record of them. psx_disc_tray_cycle lets attempt
// check the request, work the drive and notify the others, then logs the outcome; the mods' poll
// goes through the same function. The tray's own state sits in one Tray, so a reset is a single
// assignment, and host_disc_tray_row_install publishes the functions to other units.
struct Tray {
    HostDiscChangeHook hook = nullptr;
    void* context = nullptr;
    int episode_disc = 0; // a mod's request being answered
    bool episode_tried = false;
    int (*netplay)(void) = psx_netplay_active;
    PsxDiscTrayEvent log[DISC_TRAY_LOG_SIZE] = {};
    uint64_t total = 0;
};
Tray s_tray;
// Static because the neighbour table keeps only a pointer to it.
HostDriveNeighbours s_row;

int roster_discs() { return cdrom_disc_roster_count() >= 2 ? cdrom_disc_roster_count() : 0; }

void slots_changed() { host_menu_neighbours()->savestate_menu_note_slots_changed(); }

// What one attempt did, before it is logged.
struct Attempt {
    int from = 0, to = 0, result = DISC_TRAY_OK;
    uint32_t dropped = 0;
};

Attempt attempt(int requested)
{
    Attempt a;
    const int count = roster_discs();
    const bool netplay = psx_disc_tray_netplay() != 0;
    // Without a roster only a re-insertion is possible; a disc number gets no_roster whether or
    // not netplay runs, and from and to stay 0.
    if (count == 0) {
        if (requested != 0) a.result = DISC_TRAY_NO_ROSTER;
        else if (netplay) a.result = DISC_TRAY_NETPLAY;
        else debug_force_cd_reinsert();
        return a;
    }
    a.from = a.to = cdrom_disc_selected();
    // Checked before netplay, so asking for disc 5 of 3 reports out_of_range even during a netplay
    // session.
    if (requested < 0 || requested > count) {
        a.result = DISC_TRAY_OUT_OF_RANGE;
        return a;
    }
    if (netplay) {
        a.result = DISC_TRAY_NETPLAY;
        return a;
    }
    if (requested == 0) {
        debug_force_cd_reinsert();
        return a;
    }
    const bool opened = cdrom_disc_select(requested) != 0;
    // Asked of the drive rather than taken from requested, since after a failed open the two can
    // differ.
    a.to = cdrom_disc_selected();
    if (!opened) {
        a.dropped = psx_rewind_discard_history();
        a.result = DISC_TRAY_OPEN_FAILED;
        return a;
    }
    // Selecting the mounted disc again keeps the rewind history and does not call the hook.
    if (a.to == a.from) {
        slots_changed();
        return a;
    }
    // the snapshots belong to the other disc
    a.dropped = psx_rewind_discard_history();
    slots_changed();
    printf("kelvanite: disc %d -> %d (%s)\n", a.from, a.to, cdrom_disc_roster_path(a.to));
    // Comes after the history is dropped and the panel told, but before psx_disc_tray_cycle logs
    // the attempt, so the hook does not yet find this change in the log.
    if (s_tray.hook) s_tray.hook(s_tray.context, a.to, cdrom_disc_roster_path(a.to));
    return a;
}

} // namespace

int psx_disc_tray_cycle(int requested, int origin)
{
    const Attempt a = attempt(requested);
    // Taken after attempt returns, so a nested change made by the hook gets its own earlier entry.
    // The slot wraps: total 33 goes to 1.
    PsxDiscTrayEvent& e = s_tray.log[s_tray.total % DISC_TRAY_LOG_SIZE];
    e.seq = s_tray.total;
    e.cycle = psx_cycle_count;
    e.origin = origin;
    e.requested = requested;
    e.from = a.from;
    e.to = a.to;
    e.result = a.result;
    e.rewind_dropped = int32_t(a.dropped);
    ++s_tray.total;
    return a.result;
}

int psx_disc_tray_auto_poll(int requested, int armed)
{
    // A different number, 0 included, opens a new episode: armed polls of 2, 2, 0, 2 allow two
    // attempts while disc 2 stays out.
    if (requested != s_tray.episode_disc) {
        s_tray.episode_disc = requested;
        s_tray.episode_tried = false;
    }
    if (requested < 1 || !armed || s_tray.episode_tried) return -1;
    if (roster_discs() && cdrom_disc_selected() == requested) return -1;
    // Set before the attempt, so a refused or failed change is not repeated on every poll. The
    // returns above leave the attempt unused.
    s_tray.episode_tried = true;
    return psx_disc_tray_cycle(requested, DISC_TRAY_FROM_MOD);
}

int psx_disc_tray_disc_count(void) { return roster_discs(); }
int psx_disc_tray_mounted_disc(void) { return roster_discs() ? cdrom_disc_selected() : 0; }
const char* psx_disc_tray_disc_path(int disc) { return roster_discs() ? cdrom_disc_roster_path(disc) : nullptr; }

void psx_disc_tray_set_host_hook(HostDiscChangeHook hook, void* context)
{
    s_tray.hook = hook;
    s_tray.context = hook ? context : nullptr;
}

void psx_disc_tray_reset_session(void)
{
    s_tray.episode_disc = 0;
    s_tray.episode_tried = false;
}

uint64_t psx_disc_tray_log(const PsxDiscTrayEvent** ring)
{
    if (ring) *ring = s_tray.log;
    return s_tray.total;
}

const char* psx_disc_tray_result_name(int code)
{
    static const char* const kNames[] = {"ok", "no_roster", "out_of_range", "netplay", "open_failed"};
    return code >= 0 && code <= DISC_TRAY_OPEN_FAILED ? kNames[code] : "unknown";
}

const char* psx_disc_tray_origin_name(int code)
{
    static const char* const kNames[] = {"menu",         "hotkey_reinsert", "debug_select",
                                         "debug_reinsert", "debug_menu",    "auto"};
    // Origins start at 1, hence the shift: 6 gives auto.
    return code >= DISC_TRAY_FROM_MENU && code <= DISC_TRAY_FROM_MOD ? kNames[code - 1] : "unknown";
}

void psx_disc_tray_set_netplay_probe(int (*probe)(void)) { s_tray.netplay = probe ? probe : psx_netplay_active; }
int psx_disc_tray_netplay(void) { return s_tray.netplay(); }

void psx_disc_tray_reset(void) { s_tray = Tray{}; }

void host_disc_tray_row_install(void)
{
    // Starts from the row in force so that entries installed by other units survive.
    s_row = *host_drive_neighbours();
    s_row.disc_tray_cycle = psx_disc_tray_cycle;
    s_row.disc_tray_auto_poll = psx_disc_tray_auto_poll;
    s_row.disc_tray_disc_count = psx_disc_tray_disc_count;
    s_row.disc_tray_mounted_disc = psx_disc_tray_mounted_disc;
    s_row.disc_tray_disc_path = psx_disc_tray_disc_path;
    s_row.disc_tray_set_host_hook = psx_disc_tray_set_host_hook;
    host_drive_neighbours_set(&s_row);
}
