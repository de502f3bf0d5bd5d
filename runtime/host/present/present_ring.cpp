// The present ring.
#include "host/present/present_ring.h"

#include "diagnostics/diag_hooks.h"
#include "host/video/host_widescreen_neighbours.h"

// Keeps the latest presents in a fixed array, addressed by a running total. present_ring_commit
// fills the next slot and returns it, so the caller can still adjust fields such as fallback;
// present_ring_get maps a sequence number back to its slot.
static_assert(sizeof(PresentRingEntry) == 28, "the inspection server reads 28-byte entries");

namespace {

PresentRingEntry s_pres_ring[PRESENT_RING_SIZE];
uint64_t s_pres_ring_total;

uint16_t clamp16(uint32_t v) { return v > 65535u ? 65535u : (uint16_t)v; }

} // namespace

extern "C" {

PresentRingEntry* present_ring_commit(uint8_t path, uint16_t display_width, uint16_t display_height,
                                      uint16_t output_width)
{
    const HostWidescreenNeighbours* wide = host_widescreen_neighbours();
    HostWsDebug ws{};
    wide->ws_debug_record(&ws);
    const int extra = wide->ws_nw_extra();
    // The mask replaces a modulus, which requires PRESENT_RING_SIZE to be a power of two.
    PresentRingEntry& e = s_pres_ring[s_pres_ring_total & (PRESENT_RING_SIZE - 1)];
    ++s_pres_ring_total;
    const uint32_t frame = (uint32_t)s_frame_count;
    e.frame = frame;
    e.display_width = display_width;
    e.display_height = display_height;
    e.output_width = output_width;
    e.nw_extra = extra > 0 ? clamp16((uint32_t)extra) : 0;
    e.path = path;
    e.fallback = 0;
    e.ws_game_mode = ws.game_mode;
    e.native_43 = ws.native_43;
    const int64_t age = (int64_t)s_frame_count - (int64_t)ws.tag_stamp;
    // An age outside the 32-bit range, in either direction, is stored as 0x7FFFFFFF.
    e.tag_age = (age > 0x7FFFFFFF || age < -0x7FFFFFFF - 1) ? 0x7FFFFFFF : (int32_t)age;
    e.gte_prev_verts = clamp16(ws.gte_prev_verts);
    e.ovh_prev = clamp16(ws.ovh_prev);
    e.ws_last_flag = ws.last_flag ? 1 : 0;
    return &e;
}

uint64_t present_ring_total(void) { return s_pres_ring_total; }

int present_ring_get(uint64_t n, PresentRingEntry* dst)
{
    // Rejects numbers not yet written and those already overwritten: with a total of 10 more than
    // the ring size, 0 to 9 are gone.
    if (!dst || n >= s_pres_ring_total || s_pres_ring_total - n > PRESENT_RING_SIZE) return 0;
    *dst = s_pres_ring[n & (PRESENT_RING_SIZE - 1)];
    return 1;
}

const char* present_ring_path_name(uint8_t path)
{
    static const char* const names[] = {"blank", "native43", "wide", "canonical"};
    return path < 4 ? names[path] : "?";
}

} // extern "C"
