// The drive's host cost: a sustained accelerated read driven the way guest
// code drives it (data-ready interrupt polled, sector taken by DMA channel
// 3, acknowledged) per sector, and one idle service step of the clock. The
// per-sector figure includes the clock servicing every device once per word
// while channel 3 moves.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_scratch.h"
#include "cg_harness.h"
#include "devices/cdrom/cdrom.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSectors = 4096;

uint8_t reg(uint32_t r) { return psx_read_byte(0x1F801800u + r); }
void set_reg(uint32_t r, uint8_t v) { psx_write_byte(0x1F801800u + r, v); }

// Waits (charging the clock as guest code would) for the next response; acknowledges it.
int answer()
{
    int irq = 0;
    for (int spin = 0; spin < 1000000 && !irq; spin++) {
        psx_advance_cycles(64);
        set_reg(0, 1);
        irq = reg(3) & 7;
    }
    while (reg(0) & 0x20) (void)reg(1);
    return irq;
}
void ack()
{
    set_reg(0, 1);
    set_reg(3, 0x07);
}
void command(uint8_t cmd, std::initializer_list<uint8_t> params)
{
    set_reg(0, 0);
    for (uint8_t p : params) set_reg(2, p);
    set_reg(1, cmd);
    answer();
    ack();
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main()
{
    BenchScratch scratch("cdrom_bench");
    if (scratch.dir.empty()) {
        std::fprintf(stderr, "bench_cdrom: no scratch folder\n");
        return 1;
    }
    const fs::path image = scratch.dir / "disc.iso";
    {
        std::ofstream out(image, std::ios::binary);
        std::vector<char> s(2048);
        for (uint32_t i = 0; i < kSectors + 64; i++) {
            for (size_t k = 0; k < s.size(); k++) s[k] = (char)(i + k);
            out.write(s.data(), (std::streamsize)s.size());
        }
    }
    CPUState ctx;
    cg_harness_reset_machine(ctx);
    cdrom_init(image.string().c_str());
    cdrom_set_speed(0);
    cdrom_set_instant_rate(4096); // the 500-cycle floor: the drive's work dominates
    psx_write_word(0x1F8010F0u, psx_read_word(0x1F8010F0u) | 0x8000u);

    command(0x0E, {0x80});
    command(0x02, {0x00, 0x02, 0x00});
    set_reg(0, 0);
    set_reg(1, 0x06);
    answer();
    ack();
    const uint64_t c0 = psx_get_cycle_count();
    const auto t0 = std::chrono::steady_clock::now();
    uint32_t got = 0;
    for (; got < kSectors; got++) {
        if (answer() != 1) break;
        set_reg(0, 0);
        set_reg(3, 0x80);
        psx_write_word(0x1F8010B0u, 0x00100000u);
        psx_write_word(0x1F8010B4u, 0x00010200u);
        psx_write_word(0x1F8010B8u, 0x11000000u);
        while (psx_read_word(0x1F8010B8u) & 0x01000000u) psx_advance_cycles(16);
        ack();
    }
    const double secs = seconds_since(t0);
    const uint64_t cycles = psx_get_cycle_count() - c0;
    if (got != kSectors) {
        std::fprintf(stderr, "bench_cdrom: the read stopped after %u sectors\n", got);
        return 1;
    }
    std::printf("cdrom_sector_read_dma_host %.1f ns\n", secs * 1e9 / got);
    std::printf("cdrom_sector_read_dma_guest %.0f cycles\n", (double)cycles / got);
    std::printf("cdrom_sector_read_dma_rate %.0f sectors/s\n", got / secs);

    // an idle drive, as the clock asks and services it
    command(0x09, {});
    answer();
    ack();
    constexpr int kSteps = 1000000;
    volatile uint32_t sink = 0;
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; i++) {
        sink = sink + cdrom_cycles_to_irq(0xFFFFFFFFu);
        cdrom_advance(16);
    }
    std::printf("cdrom_idle_service_step %.1f ns\n", seconds_since(t1) * 1e9 / kSteps);
    return 0;
}
