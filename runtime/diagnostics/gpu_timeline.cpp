// GPU timeline: frame-level GPU events (VBlank, display start, draw area,
// linked lists, presents, fills) for lining guest rendering up with host
// presentation. Freezes together with the other capture rings.
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/hw_trace.h"

namespace {

GpuTimelineRecord s_ring[GPU_TIMELINE_SIZE];
uint64_t s_total = 0;
int s_frozen = 0;

}  // namespace

extern "C" {

void gpu_timeline_note(uint32_t kind, uint32_t value, uint32_t value2) {
    if (s_frozen) return;
    const uint64_t n = s_total++;
    GpuTimelineRecord &r = s_ring[n & (GPU_TIMELINE_SIZE - 1)];
    r.value = value;
    r.value2 = value2;
    r.kind = static_cast<uint8_t>(kind);
    r.cycle = diag_nb_guest_cycle_committed();
    r.frame = static_cast<uint32_t>(s_frame_count);
}

int gpu_timeline_set_frozen(int frozen) {
    s_frozen = frozen ? 1 : 0;
    return s_frozen;
}

uint64_t gpu_timeline_total(void) { return s_total; }

int gpu_timeline_get(uint64_t seq, GpuTimelineRecord *out) {
    const uint64_t total = s_total;
    if (!out || seq >= total || total - seq > GPU_TIMELINE_SIZE) return 0;
    *out = s_ring[seq & (GPU_TIMELINE_SIZE - 1)];
    return 1;
}

const char *gpu_timeline_kind_name(uint32_t kind) {
    static const char *const names[] = {"?",       "vblank",       "disp_start",   "draw_area", "ll_start",
                                        "ll_end",  "present",      "present_skip", "disp_capture", "fill"};
    const uint32_t k = kind & 0xFFu;
    return k >= 1 && k <= 9 ? names[k] : "?";
}

}  // extern "C"
