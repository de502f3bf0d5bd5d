// Walker throughput: steps of a long ordering table per host microsecond, the
// cost the CPU hold pays for every GPU list the game submits.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <vector>

#include "core/dma_gpu_ll.h"

namespace {
std::vector<uint32_t> ram(1 << 19);
uint64_t sink;
uint32_t read(void*, uint32_t a) { return ram[(a >> 2) & (ram.size() - 1)]; }
void emit(void*, uint32_t, uint32_t w) { sink += w; }
int begin(void*, uint32_t, uint32_t) { return 1; }
} // namespace

int main() {
    // 4096 nodes of 0-7 words, like a mixed ordering table.
    uint32_t a = 0x1000;
    for (int i = 0; i < 4096; ++i) {
        const uint32_t n = (uint32_t)(i * 7) % 8;
        const uint32_t next = i == 4095 ? 0xFFFFFF : a + 4 * (n + 1);
        ram[a >> 2] = (n << 24) | next;
        for (uint32_t k = 0; k < n; ++k) ram[(a >> 2) + 1 + k] = k;
        a = next;
    }
    const gpu_ll_ops ops{nullptr, read, nullptr, begin, emit, nullptr, nullptr, nullptr, nullptr, nullptr};
    gpu_ll_state s;
    uint64_t steps = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int rep = 0; rep < 200; ++rep) {
        dma_gpu_ll_start(&s, 0x1000, 0x40000);
        // Clock-driven: one advance per next event, as during the CPU hold.
        while (s.active) dma_gpu_ll_advance(&s, dma_gpu_ll_cycles_to_event(&s), &ops, nullptr);
        steps += s.steps;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    printf("dma_gpu_ll_steps_per_us %.1f steps/us\n", steps / us);
    return sink == 42 ? 1 : 0;
}
