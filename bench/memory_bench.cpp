// Guest RAM through the bus accessors: word/half/byte reads and writes per
// second on the everyday path (no log, no recorder, no watch), plus a store
// into low RAM (dirty-page and kernel-window tracking) and an I/O read; then
// the same with one write watchpoint on a page the loops do not touch, and
// with the RAM read watch on.
//   bench_memory                 every figure
//   bench_memory once <mode>     one short round of the strided word load
//                                and store in one mode (plain, watch1,
//                                read_watch), for instruction counts
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/diag_sink.h"
#include "host/startup/psx_runtime.h"
#include "psx_memory.h"
#if __has_include("diagnostics/debug_wtrace.h")
#include "diagnostics/debug_wtrace.h"
#define BENCH_HAS_WATCH 1
#endif

namespace {

uint32_t kOps = 1u << 25;
int g_rounds = 5;
bool g_once = false; // only the strided word load and store
volatile uint32_t g_sink;

template <typename Fn>
double best_rate(Fn fn) {
    double best = 0;
    for (int round = 0; round < g_rounds; ++round) {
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

void run_figures(const char* suffix) {
    const double rw = best_rate([] {
        uint32_t acc = 0;
        for (uint32_t i = 0; i < kOps; ++i) acc += psx_read_word(addr_of(i, 4));
        g_sink = acc;
    });
    const double ww = best_rate([] {
        for (uint32_t i = 0; i < kOps; ++i) psx_write_word(addr_of(i, 4), i);
    });
    if (g_once) return;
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

    std::printf("ram_read_word%s %.0f accesses/s\n", suffix, rw);
    std::printf("ram_read_half%s %.0f accesses/s\n", suffix, rh);
    std::printf("ram_read_byte%s %.0f accesses/s\n", suffix, rb);
    std::printf("ram_write_word%s %.0f accesses/s\n", suffix, ww);
    std::printf("ram_write_half%s %.0f accesses/s\n", suffix, wh);
    std::printf("ram_write_byte%s %.0f accesses/s\n", suffix, wb);
    std::printf("ram_write_word_low64k%s %.0f accesses/s\n", suffix, wlow);
    std::printf("io_read_imask%s %.0f accesses/s\n", suffix, rio);
}

}  // namespace

int main(int argc, char** argv) {
    psx_runtime_install(); // every device in place, as the program has them
    const std::string bios = "/tmp/psx_bench_bios_" + std::to_string(getpid()) + ".bin";
    if (FILE* f = std::fopen(bios.c_str(), "wb")) {
        static uint8_t zero[PSX_BIOS_ROM_BYTES];
        std::fwrite(zero, 1, sizeof zero, f);
        std::fclose(f);
    }
    memory_init(bios.c_str());
    std::remove(bios.c_str());

    const std::string mode = argc > 2 && std::string(argv[1]) == "once" ? argv[2] : "";
    if (!mode.empty()) {
        kOps = 1u << 16;
        g_rounds = 1;
        g_once = true;
    }
    if (mode.empty() || mode == "plain") {
        run_figures("");
        if (g_once) std::printf("ran plain\n");
    }
#if BENCH_HAS_WATCH
    if (mode.empty() || mode == "watch1") {
        // the server's write watch with one byte watched and no ranges
        debug_wtrace_start();
        g_debug_wtrace.range_count = 0;
        g_debug_wtrace.watch[0] = DebugWatchpoint{0x80050000u, psx_read_byte(0x80050000u), 1};
        debug_wtrace_rewatch();
        run_figures("_watch1");
        if (!g_once) {
            // stores into the watched page itself: each is recorded
            const double on = best_rate([] {
                for (uint32_t i = 0; i < kOps; ++i) psx_write_word(0x80050000u + ((i * 4u) & 0xFFCu), i);
            });
            std::printf("ram_write_word_watched_page_watch1 %.0f accesses/s\n", on);
        }
        debug_wtrace_stop();
        if (g_once) std::printf("ran watch1\n");
    }
    if (mode.empty() || mode == "read_watch") {
        g_ram_read_watch_active = 1;
        run_figures("_read_watch");
        g_ram_read_watch_active = 0;
        if (g_once) std::printf("ran read_watch\n");
    }
#endif
    return 0;
}
