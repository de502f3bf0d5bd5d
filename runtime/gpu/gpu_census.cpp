// The census of drawing commands: its ring and switch, the record queries
// and the CSV dump. Records are made by census_note (gpu_census.h).
#include "gpu/gpu_census.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/psx_files.h"

namespace gpu {

int census_on = 1;
WsCensusRecord* census_ring;
uint64_t census_seq;
const uint8_t* census_pad;

__attribute__((noinline)) bool census_start() {
    census_pad = memory_get_scratchpad_ptr();
    census_ring = (WsCensusRecord*)calloc(WS_CENSUS_RECORDS, sizeof(WsCensusRecord));
    if (!census_ring) census_on = 0;
    return census_ring != nullptr;
}

}  // namespace gpu

using namespace gpu;

extern "C" {

void gpu_ws_census_set(int on) { census_on = on ? 1 : 0; }
uint64_t gpu_ws_census_seq(void) { return census_seq; }
int gpu_ws_census_record(uint64_t i, WsCensusRecord* out) {
    const uint64_t kept = census_seq < WS_CENSUS_RECORDS ? census_seq : (uint64_t)WS_CENSUS_RECORDS;
    if (!census_ring || i >= kept) return 0;
    *out = census_ring[(census_seq - kept + i) % WS_CENSUS_RECORDS];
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
    return psx::atomic_write_file(path, csv) ? written : -1;
}

}  // extern "C"
