// The census of drawing commands (a diagnostic the inspection server turns
// on and dumps): one record per drawing packet in a ring made at the first
// record. Its record step is inline, for every drawing packet takes it.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "psx_memory.h"

namespace gpu {

extern int census_on;
extern WsCensusRecord* census_ring;
// The records made, as of the last time census_next was set or cleared.
extern uint64_t census_seq;
// While census_next is set, the records made before its lap of the ring:
// then census_lap + (census_next - census_ring) are made, so that a record
// counts nothing but a wrap.
extern uint64_t census_lap;
// Where the next record goes: census_ring + (records made) %
// WS_CENSUS_RECORDS while the census is on and its ring made, else null.
extern WsCensusRecord* census_next;
// The ring's last record, after which the next wraps to its first (set
// with the ring).
extern WsCensusRecord* census_last;
// The scratchpad, whose camera half-words each record keeps (its storage
// never moves; taken with the ring, never null then).
extern const uint8_t* census_pad;

// With the census on, the ring, made at the first record; false (and the
// census off) when it cannot be. True when census_next is set.
bool census_start();

// One packet's record: its first vertex and x range (polygons: of all
// vertices; else the first vertex's x), before the drawing offset.
__attribute__((always_inline)) inline void census_note(uint32_t cmd, int32_t x0, int32_t y0, int32_t xmin,
                                                       int32_t xmax, int tagged) {
    WsCensusRecord* r = census_next;
    if (__builtin_expect(!r, 0)) {
        if (!census_on || !census_start()) return;
        r = census_next;
    }
    // The ring is far larger than the caches: fetch the line a few records
    // on for writing now, so that the stores then do not wait for it.
    __builtin_prefetch(r + 8, 1);
    // the camera half-words at 0x1F800176 and 0x1F800186, little-endian
    // in guest memory as on the host
    const uint8_t* pad = census_pad;
    int16_t cam[2];
    memcpy(&cam[0], pad + 0x176, 2);
    memcpy(&cam[1], pad + 0x186, 2);
    r->frame = (uint32_t)s_frame_count;
    r->source = fifo.gp0_cmd_source_addr;
    r->cam_x = cam[0];
    r->cam_y = cam[1];
    r->x = (int16_t)x0;
    r->y = (int16_t)y0;
    r->xmin = (int16_t)xmin;
    r->xmax = (int16_t)xmax;
    r->base_x = (int16_t)draw_area_left;
    // opcode and tag side by side, one store
    static_assert(offsetof(WsCensusRecord, tagged) == offsetof(WsCensusRecord, opcode) + 1, "opcode, then tag");
    const uint16_t opcode_tag = (uint16_t)((cmd & 0xFF) | ((uint32_t)(tagged & 0xFF) << 8));
    memcpy(&r->opcode, &opcode_tag, 2);
    if (__builtin_expect(r != census_last, 1)) {
        census_next = r + 1;
    } else {
        census_next = census_ring;
        census_lap += WS_CENSUS_RECORDS;
    }
}

}  // namespace gpu
