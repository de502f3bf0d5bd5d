// Wall time of one autocompile run on a one-region capture (two small
// functions): request, the generator's translation and the host compiler's
// build of the module, its publication, and the run's close. The capture's
// own write and commit is measured too. Prints: name, value, unit.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <thread>

#include "bench_scratch.h"
#include "core/dirty_ram.h"
#include "overlay/autocompile.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_capture_files.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "psx_memory.h"

namespace {

// e2e-like code at 0x80100000: a summing loop, and a leaf at 0x80100040
const uint32_t kCode[] = {0x00001021, 0x10A00006, 0, 0x8C880000, 0x24840004, 0x00481021, 0x1000FFFA, 0x24A5FFFF,
                          0x03E00008, 0};
// Returns 5 in v0; the trailing zero word is the nop in the delay slot of jr ra. kCode is ten
// words, 40 bytes, so it ends before this leaf starts 64 bytes further on.
const uint32_t kLeaf[] = {0x24020005, 0x03E00008, 0};

double ms_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Sets the bits for one entry address in the exec and dispatch bitmaps. A bitmap word covers 128
// bytes, or 32 instructions: 0x100040 gives word 0x2000, bit 16. main copies the code in without
// running it, so it calls this for both functions.
void mark(uint32_t phys)
{
    g_dirty_ram_exec_pc_bitmap[phys >> 7] |= 1u << ((phys >> 2) & 31);
    g_dirty_ram_dispatch_pc_bitmap[phys >> 7] |= 1u << ((phys >> 2) & 31);
    // The same bit again, one bank of DIRTY_RAM_DISPATCH_WORDS further into the segment bitmap.
    g_dirty_ram_dispatch_seg_bitmap[DIRTY_RAM_DISPATCH_WORDS + (phys >> 7)] |= 1u << ((phys >> 2) & 31);
}

} // namespace

int main()
{
    BenchScratch scratch("ovlac_bench");
    if (scratch.dir.empty()) return 1;
    memcpy(g_psx_ram + 0x100000, kCode, sizeof kCode);
    memcpy(g_psx_ram + 0x100040, kLeaf, sizeof kLeaf);
    mark(0x100000);
    mark(0x100040);
    const std::filesystem::path toml = scratch.dir / "game.toml", cache = scratch.dir / "cache";
    const std::filesystem::path captures = scratch.dir / "overlay_captures.json";
    std::ofstream(toml) << "[game]\nname = \"Bench\"\nid = \"BENCH-01\"\nexe = \"game.exe\"\n"
                           "load_address = \"80010000\"\nentry_pc = \"80010000\"\ntext_size = \"1000\"\n"
                           "stack_base = \"801FFFF0\"\n\n[deduzoiler]\nseeds = \"seeds.txt\"\n";
    std::filesystem::create_directories(cache);
    overlay_loader_init(cache.c_str(), "BENCH-01", 0);

    overlay_capture_set_path(captures.c_str());
    // The snapshot view keeps a raw pointer into this vector, so it must not be resized before the
    // commit has read it.
    std::vector<uint32_t> pages(dirty_ram_get_bitmap_word_count(), 0);
    capture_executed_pages(pages.data(), (uint32_t)pages.size(), g_dirty_ram_exec_pc_bitmap, 0, g_psx_ram_size, 0);
    const CaptureSnapshotView v = {g_psx_ram, g_psx_ram_size, g_dirty_ram_exec_pc_bitmap,
                                   g_dirty_ram_dispatch_pc_bitmap, g_dirty_ram_dispatch_seg_bitmap, pages.data(),
                                   (uint32_t)pages.size()};
    // Starts after the page selection, so only the write and commit are timed.
    auto t = std::chrono::steady_clock::now();
    if (!write_and_commit_snapshot(v, "bench", 1)) return 1;
    printf("overlay_capture_commit_one_page %.3f ms\n", ms_since(t));

    autocompile_set_cache_paths(cache.c_str(), captures.c_str());
    // the runner's set-up lines are not figures: kept off standard output
    fflush(stdout);
    const int saved = dup(1), null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    autocompile_configure_argv({PSX_CODEGEN, "--overlay", "--captures", captures.string(), "--out-dir",
                                cache.string(), "--game-toml", toml.string(), "--runtime-include", PSX_RUNTIME_DIR,
                                "--cxx", PSX_HOST_CXX},
                               nullptr);
    // Flushes while descriptor 1 still points at /dev/null; text left in the stdio buffer would
    // otherwise come out on the real standard output after the dup2.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null_fd);
    // The clock restarts here, which leaves the configuration out of the run's figure.
    t = std::chrono::steady_clock::now();
    if (!autocompile_request()) return 1;
    // The main thread polls until the run is no longer busy. The sleep limits how finely the end
    // is seen, so the figure can come out half a millisecond or more too long.
    while (autocompile_busy()) {
        autocompile_poll_main();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double run = ms_since(t);
    autocompile_stats s{};
    autocompile_get_stats(&s);
    // Exactly one shard must have built, with no failure outstanding and at least one candidate
    // registered; otherwise the elapsed time would describe a failed run.
    if (s.shard_ok != 1 || s.consecutive_fails != 0 || overlay_candidate_count() < 1) {
        fprintf(stderr, "overlay_autocompile_bench: the run failed (ok %u, candidates %d)\n", s.shard_ok,
                overlay_candidate_count());
        return 1;
    }
    printf("overlay_autocompile_run_small_capture %.1f ms\n", run);
    printf("overlay_autocompile_candidates %d count\n", overlay_candidate_count());
    autocompile_shutdown();
    overlay_capture_wait_pending();
    return 0;
}
