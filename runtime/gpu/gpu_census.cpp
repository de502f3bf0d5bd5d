// The census of drawing commands: its ring and switch, the record queries
// and the CSV dump. Records are made by census_note (gpu_census.h).
#include "gpu/gpu_census.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/psx_files.h"

namespace gpu {

// Keeps the newest drawing-packet records in a ring that overwrites its oldest, and serves them by
// index or as CSV. The inline record step advances census_next and the lap; census_aim turns these
// into a plain count and back whenever recording starts or is switched. Queries work with
// recording on or off.
int census_on = 1;
WsCensusRecord* census_ring;
uint64_t census_seq;
uint64_t census_lap;
WsCensusRecord* census_next;
WsCensusRecord* census_last;
const uint8_t* census_pad;

namespace {
// Stands for the scratchpad where the bus has none: the camera reads 0.
const uint8_t kNoPad[0x188] = {};

uint64_t census_made() { return census_next ? census_lap + (uint64_t)(census_next - census_ring) : census_seq; }

void census_aim() {
    // Must come first: census_made reads the old census_next and census_lap. In a ring of 8 with
    // 19 made, the lap becomes 16 and the next slot 3.
    census_seq = census_made();
    census_lap = census_seq - census_seq % WS_CENSUS_RECORDS;
    census_next = census_on && census_ring ? census_ring + census_seq % WS_CENSUS_RECORDS : nullptr;
}
}  // namespace

__attribute__((noinline)) bool census_start() {
    if (!census_ring) {
        const uint8_t* pad = memory_get_scratchpad_ptr();
        census_pad = pad ? pad : kNoPad;
        census_ring = (WsCensusRecord*)calloc(WS_CENSUS_RECORDS, sizeof(WsCensusRecord));
        // Off, so that later packets do not retry the allocation; gpu_ws_census_set(1) allows
        // another try.
        if (!census_ring) census_on = 0;
        else census_last = census_ring + WS_CENSUS_RECORDS - 1;
    }
    census_aim();
    return census_next != nullptr;
}

}  // namespace gpu

using namespace gpu;

extern "C" {

void gpu_ws_census_set(int on) {
    // Switching off keeps the records, and switching on resumes the same sequence.
    census_on = on ? 1 : 0;
    census_aim();
}
uint64_t gpu_ws_census_seq(void) { return census_made(); }
// Index 0 is the oldest record kept: with 19 made in a ring of 8, it reads slot 11 % 8 = 3.
int gpu_ws_census_record(uint64_t i, WsCensusRecord* out) {
    const uint64_t made = census_made();
    const uint64_t kept = made < WS_CENSUS_RECORDS ? made : (uint64_t)WS_CENSUS_RECORDS;
    if (!census_ring || i >= kept) return 0;
    *out = census_ring[(made - kept + i) % WS_CENSUS_RECORDS];
    return 1;
}

int gpu_ws_census_dump(uint32_t first_frame, uint32_t last_frame, const char* path) {
    if (!path || !*path) return -1;
    std::string csv = "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n";
    int written = 0;
    WsCensusRecord r;
    char line[160];
    for (uint64_t i = 0; gpu_ws_census_record(i, &r); ++i) {
        if (r.frame < first_frame || r.frame > last_frame) continue;
        snprintf(line, sizeof line, "%u,0x%08X,%d,%d,%d,%d,%d,%d,%d,0x%02X,%u\n", r.frame, r.source, r.cam_x, r.cam_y,
                 r.x, r.y, r.xmin, r.xmax, r.base_x, r.opcode, r.tagged);
        csv += line;
        ++written;
    }
    // No matching frame still writes the header and returns 0.
    return psx::atomic_write_file(path, csv) ? written : -1;
}

}  // extern "C"
