// Guest memory as the reports see it: RAM and scratchpad copied straight
// from the host buffers, never through the bus (no device side effects).
#include <cstring>

#include "diagnostics/crash_report.h"
#include "diagnostics/report_neighbours.h"

extern "C" uint32_t crash_peek_guest(uint32_t addr, void *dst, uint32_t len) {
    if (!dst || len == 0) return 0;
    const uint32_t phys = addr & 0x1FFFFFFFu;
    if (phys >= 0x1F800000u && phys < 0x1F800400u) {
        const uint8_t *sp = diag_report_scratchpad();
        if (!sp) return 0;
        const uint32_t off = phys - 0x1F800000u;
        const uint32_t n = len < 0x400u - off ? len : 0x400u - off;
        std::memcpy(dst, sp + off, n);
        return n;
    }
    if (phys & 0x1F800000u) return 0;
    uint32_t size = 0, mask = 0;
    const uint8_t *ram = diag_report_ram(&size, &mask);
    if (!ram || size == 0) return 0;
    const uint32_t off = phys & mask;
    if (off >= size) return 0;
    const uint32_t n = len < size - off ? len : size - off;
    std::memcpy(dst, ram + off, n);
    return n;
}
