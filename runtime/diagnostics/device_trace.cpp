// Device interrupt trace: every interrupt request a device raises, with
// cycle and frame, while armed. One flag test per event while disarmed.
#include <cstring>

#include "diagnostics/device_parity_trace.h"
#include "diagnostics/diag_neighbours.h"

namespace {

// While armed, each noted event takes the next sequence number and overwrites the oldest slot once
// the ring is full; readers find the newest records from that same running count. Reset empties
// the ring and restarts the count but leaves the armed flag alone.
DeviceTraceRecord s_ring[DEVICE_TRACE_SIZE];
uint64_t s_seq = 0;
int s_armed = 0;

}  // namespace

extern "C" {

void device_trace_note(uint32_t source, uint32_t value) {
    if (!s_armed) return;
    const uint64_t n = s_seq++;
    // The mask stands in for a modulo, which holds only while the ring size is a power of two.
    s_ring[n & (DEVICE_TRACE_SIZE - 1)] = {n, diag_nb_guest_cycle(), static_cast<uint32_t>(s_frame_count),
                                           source, value};
}

int device_trace_arm(int on) {
    s_armed = on ? 1 : 0;
    return s_armed;
}
int device_trace_is_armed(void) { return s_armed; }

void device_trace_reset(void) {
    std::memset(s_ring, 0, sizeof s_ring);
    s_seq = 0;
}

uint64_t device_trace_total(void) { return s_seq; }

uint32_t device_trace_get(DeviceTraceRecord *out, uint32_t n) {
    if (!out || n == 0) return 0;
    const uint64_t total = s_seq;
    uint64_t count = total < DEVICE_TRACE_SIZE ? total : DEVICE_TRACE_SIZE;
    if (count > n) count = n;
    // With total 0x100005 and n 10, copying starts at record 0xFFFFB and wraps to slot 0 at i = 5.
    for (uint64_t i = 0; i < count; ++i) out[i] = s_ring[(total - count + i) & (DEVICE_TRACE_SIZE - 1)];
    return static_cast<uint32_t>(count);
}

const char *device_source_str(uint32_t source) {
    static const char *const names[] = {"vblank", "gpu",    "cdrom", "dma", "timer0", "timer1",
                                        "timer2", "sio0",   "sio1",  "spu", "pio"};
    return source <= 10 ? names[source] : "?";
}

}  // extern "C"
