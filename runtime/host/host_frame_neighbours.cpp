// The neutral row of the frame loop's neighbour table.
#include "host/host_frame_neighbours.h"

#include "platform/psx_clock.h"

namespace {

// Keeps the pointer to the table of calls the frame loop makes into other layers. It starts at a
// constant table of stubs, so callers find usable entries before an owner installs a row.
int no() { return 0; }
void ignore_int(int) {}
void ignore_interp(int, double, double, double, int) {}
int no_display(int*, double*, double*) { return 0; }
uint64_t ticks() { return psx_host_mono_ms(); }
void no_osd(const char*, int) {}
int full_volume() { return 100; }
uint32_t no_decodes() { return 0; }
void ignore_pad(int, int) {}
void nothing() {}

// Entries are positional, so they must follow the field order of HostFrameNeighbours.
const HostFrameNeighbours kNeutral = {
    no, no,
    no, no, no, no, ignore_int, ignore_interp, ignore_int, no, ignore_int, no, ignore_int,
    no, no, no_display, ticks,
    no_osd, full_volume,
    no_decodes, no, no, no, ignore_pad,
    nothing,
};

const HostFrameNeighbours* s_row = &kNeutral;

} // namespace

const HostFrameNeighbours* host_frame_neighbours(void) { return s_row; }
// Stores the address without copying the row; null selects kNeutral.
void host_frame_neighbours_set(const HostFrameNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_frame_neighbours_reset(void) { s_row = &kNeutral; }
const HostFrameNeighbours* host_frame_neighbours_neutral(void) { return &kNeutral; }
