// CPU hold of a GPU ordering table on the real bus and clock: host time per
// list of 4096 nodes (about 18,000 walk steps), started through the bus.
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"
#include "gpu/ws_engine.h"
#include "psx_guest_clock.h"
#include "cg_harness.h"
#include "psx_memory.h"

// --widescreen: with X-squash at 16:9 and its UI prepass live, each walk is
// prepassed and every node checked against it.
int main(int argc, char** argv) {
    CPUState ctx;
    cg_harness_reset_machine(ctx);
    const bool ws = argc > 1 && std::string(argv[1]) == "--widescreen";
    if (ws) {
        gpu_ws_configure(16, 9, 0, 0, 1);
        gpu_ws_set_auto_ui_squash(1);
        gpu_ws_set_full_2d(1);
    }
    const char* tag = ws ? "_ws" : "";

    uint32_t a = 0x10000, words = 0;
    for (int i = 0; i < 4096; ++i) {
        const uint32_t n = (uint32_t)(i * 7) % 8;
        const uint32_t next = i == 4095 ? 0xFFFFFF : a + 4 * (n + 1);
        psx_host_write_word(a, (n << 24) | next);
        for (uint32_t k = 0; k < n; ++k) psx_host_write_word(a + 4 + 4 * k, 0); // GP0 NOP
        words += n;
        a = next;
    }
    psx_write_word(0x1F8010F0, 0x07654321 | 0x800);
    const int reps = 50;
    g_plp_cycle_diag = 1; // count the clock's device services
    g_plp_svc_calls = 0;
    const uint64_t c0 = psx_get_cycle_count();
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; ++r) {
        psx_write_word(0x1F8010A0, 0x10000);
        psx_write_word(0x1F8010A8, 0x01000401);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    const double cycles = double(psx_get_cycle_count() - c0) / reps;
    printf("dma_hold_list_host_us%s %.1f us\n", tag, us / reps);
    printf("dma_hold_list_guest_cycles%s %.0f cycles\n", tag, cycles);
    printf("dma_hold_services_per_list%s %.0f services\n", tag, double(g_plp_svc_calls) / reps);
    printf("dma_hold_host_ns_per_step%s %.1f ns\n", tag, us * 1000.0 / reps / (4096 + words));
    return 0;
}
