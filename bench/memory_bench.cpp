// Guest RAM through the bus accessors: word/half/byte reads and writes per
// second on the everyday path (no log, no recorder, no watch), plus a store
// into low RAM (dirty-page and kernel-window tracking) and an I/O read.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "host/startup/psx_runtime.h"
#include "psx_memory.h"

namespace {

constexpr uint32_t kOps = 1u << 25;
volatile uint32_t g_sink;

template <typename Fn>
double best_rate(Fn fn) {
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const auto t1 = std::chrono::steady_clock::now();
        const double rate = kOps / std::chrono::duration<double>(t1 - t0).count();
        if (rate > best) best = rate;
    }
    return best;
}

// Strided addresses over 1 MiB of KSEG0 RAM above the kernel area.
inline uint32_t addr_of(uint32_t i, uint32_t align) { return 0x80100000u + ((i * 4099u * align) & 0xFFFFFu & ~(align - 1)); }

}  // namespace

int main() {
    psx_runtime_install(); // every device in place, as the program has them
    const std::string bios = "/tmp/psx_bench_bios_" + std::to_string(getpid()) + ".bin";
    if (FILE* f = std::fopen(bios.c_str(), "wb")) {
        static uint8_t zero[PSX_BIOS_ROM_BYTES];
        std::fwrite(zero, 1, sizeof zero, f);
        std::fclose(f);
    }
    memory_init(bios.c_str());
    std::remove(bios.c_str());

    const double rw = best_rate([] {
        uint32_t acc = 0;
        for (uint32_t i = 0; i < kOps; ++i) acc += psx_read_word(addr_of(i, 4));
        g_sink = acc;
    });
    const double rh = best_rate([] {
        uint32_t acc = 0;
        for (uint32_t i = 0; i < kOps; ++i) acc += psx_read_half(addr_of(i, 2));
        g_sink = acc;
    });
    const double rb = best_rate([] {
        uint32_t acc = 0;
        for (uint32_t i = 0; i < kOps; ++i) acc += psx_read_byte(addr_of(i, 1));
        g_sink = acc;
    });
    const double ww = best_rate([] {
        for (uint32_t i = 0; i < kOps; ++i) psx_write_word(addr_of(i, 4), i);
    });
    const double wh = best_rate([] {
        for (uint32_t i = 0; i < kOps; ++i) psx_write_half(addr_of(i, 2), (uint16_t)i);
    });
    const double wb = best_rate([] {
        for (uint32_t i = 0; i < kOps; ++i) psx_write_byte(addr_of(i, 1), (uint8_t)i);
    });
    const double wlow = best_rate([] {
        for (uint32_t i = 0; i < kOps; ++i) psx_write_word(0x80000000u + ((i * 4u) & 0xFFFCu), i);
    });
    const double rio = best_rate([] {
        uint32_t acc = 0;
        for (uint32_t i = 0; i < kOps; ++i) acc += psx_read_word(0x1F801074u);
        g_sink = acc;
    });

    std::printf("ram_read_word %.0f accesses/s\n", rw);
    std::printf("ram_read_half %.0f accesses/s\n", rh);
    std::printf("ram_read_byte %.0f accesses/s\n", rb);
    std::printf("ram_write_word %.0f accesses/s\n", ww);
    std::printf("ram_write_half %.0f accesses/s\n", wh);
    std::printf("ram_write_byte %.0f accesses/s\n", wb);
    std::printf("ram_write_word_low64k %.0f accesses/s\n", wlow);
    std::printf("io_read_imask %.0f accesses/s\n", rio);
    return 0;
}
