// Start-bisect and start-consumer diagnostics.
#include "state/netplay_start_diag.h"

#include <stdio.h>
#include <string.h>

#include "config/psx_switches.h"
#include "state/state_neighbours.h"

namespace {

// Traces the Start button on standard error, controlled by switches that are read on first use and
// then cached. The accessors at the top of the C interface read one switch each by its table
// position, and the two loggers ask their own switch before doing anything. The consumer log also
// remembers the last tick and Start state of each port, to drop repeats and mark edges. A reset
// clears the cached switches, the counters and the port memory together.
struct Switch {
    PsxSwitchId id;
    const char* announcement; // null: silent
    int value = -1;
};

// The accessors below use the positions 0 to 6 directly, so a new entry goes at the end, and
// reordering means changing them too.
Switch s_switches[] = {
    {PSX_SW_START_BISECT,
     "kelvanite: start-bisect ON (PSX_START_BISECT=1 \xe2\x80\x94 every SDL/cap/stage/sio Start sample; hold Start "
     "1s offline + online; compare streams)\n"},
    {PSX_SW_START_BISECT_NO_GC_UPDATE_IN_ADMIT, "kelvanite: start-bisect NO GameControllerUpdate in admit spin\n"},
    {PSX_SW_START_BISECT_NO_TIPHOLD_CAPTURE, "kelvanite: start-bisect NO TipHold capture refresh\n"},
    {PSX_SW_START_BISECT_NO_CATCHUP, "kelvanite: start-bisect NO catch-up budget\n"},
    {PSX_SW_START_BISECT_NO_REPLAY_PRODUCE, "kelvanite: start-bisect NO Replay tip produce\n"},
    {PSX_SW_START_BISECT_SPIN, nullptr},
    {PSX_SW_START_CONSUMER,
     "kelvanite: start-consumer ON (PSX_START_CONSUMER=1 \xe2\x80\x94 per-sim Start bit at SIO apply; hold Start "
     "offline + online; compare game-visible timelines)\n"},
};

int read_switch(int index)
{
    Switch& s = s_switches[index];
    // A negative value means not read yet. The answer is then kept, so a later change of the
    // switch's text shows up only after a reset.
    if (s.value < 0) {
        const char* v = psx_switch_text(s.id);
        s.value = v && !strcmp(v, "1") ? 1 : 0;
        if (s.value && s.announcement)
            fputs(s.announcement, stderr);
    }
    return s.value;
}

uint32_t s_bisect_lines;
uint32_t s_consumer_frames;
uint32_t s_consumer_lines;
struct PortSeen {
    bool seen;
    uint32_t tick;
    bool start;
};
PortSeen s_ports[3];

void sample_text(int v, char* out, size_t size)
{
    if (v < 0)
        snprintf(out, size, "?");
    else
        snprintf(out, size, "%d", v ? 1 : 0);
}

} // namespace

extern "C" {

int psx_start_bisect_enabled(void) { return read_switch(0); }
int psx_start_bisect_no_gc_update_in_admit(void) { return read_switch(1); }
int psx_start_bisect_no_tiphold_capture(void) { return read_switch(2); }
int psx_start_bisect_no_catchup(void) { return read_switch(3); }
int psx_start_bisect_no_replay_produce(void) { return read_switch(4); }
int psx_start_bisect_spin_log(void) { return read_switch(5); }
int psx_start_consumer_enabled(void) { return read_switch(6); }

void psx_start_bisect_log(const char* path, uint32_t sim_tick, int sdl, int cap, int deb, int sio, int latch,
                          int tip_hold, int resim)
{
    if (!psx_start_bisect_enabled())
        return;
    char a[8], b[8], c[8], d[8];
    sample_text(sdl, a, sizeof a);
    sample_text(cap, b, sizeof b);
    sample_text(deb, c, sizeof c);
    sample_text(sio, d, sizeof d);
    ++s_bisect_lines;
    fprintf(stderr,
            "kelvanite: start-bisect n=%u mode=%s path=%s wall_ms=%u sim=%u sdl=%s cap=%s deb=%s sio=%s latch=%d "
            "tip_hold=%d resim=%d\n",
            s_bisect_lines, "offline", path ? path : "?", (uint32_t)g_psx_state_nb->host_ms(), sim_tick, a, b, c, d,
            latch, tip_hold, resim);
}

uint32_t psx_start_consumer_offline_frame(void)
{
    // The counter stands still while the switch is off, so numbering starts at 1 whenever it is
    // first enabled.
    return psx_start_consumer_enabled() ? ++s_consumer_frames : 0;
}

void psx_start_consumer_note(int port, uint32_t sim_tick, uint16_t buttons)
{
    if (!psx_start_consumer_enabled() || port < 0 || port > 2)
        return;
    PortSeen& p = s_ports[port];
    // The pad word is active low: 0xFFF7 means Start is held, 0xFFFF that it is released.
    const bool start = (buttons & 0x0008u) == 0;
    // Drops a repeat within one tick. A new tick prints a line even when Start has not changed,
    // with "-" as its edge.
    if (p.seen && p.tick == sim_tick && p.start == start)
        return;
    // The first sight of a port has nothing to compare with, so it counts as no edge even if Start
    // is already held.
    const char* edge = !p.seen || p.start == start ? "-" : start ? "\xe2\x86\x93" : "\xe2\x86\x91";
    ++s_consumer_lines;
    fprintf(stderr,
            "kelvanite: start-consumer n=%u mode=%s sim=%u slot=%d start=%d edge=%s buttons=%04x wall_ms=%u "
            "resim=%d\n",
            s_consumer_lines, "offline", sim_tick, port, start ? 1 : 0, edge, buttons,
            (uint32_t)g_psx_state_nb->host_ms(), 0);
    // Stored last, because the edge above is worked out from the previous state.
    p = PortSeen{true, sim_tick, start};
}

void psx_start_diag_reset(void)
{
    for (Switch& s : s_switches)
        s.value = -1;
    s_bisect_lines = s_consumer_frames = s_consumer_lines = 0;
    for (PortSeen& p : s_ports)
        p = PortSeen{};
}

} // extern "C"
