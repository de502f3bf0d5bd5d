// Cost of a save state on the save-state test program, taken where its
// frames stop halfway: the compressed slot blob (size, save to memory, save
// to a file, load) and the uncompressed blob rewind and the self-check use
// (size, save with the VRAM mirror, load). Best of ten rounds each.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_scratch.h"
#include "bench_state_machine.h"
#include "cg_harness.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_vram_dirty.h"
#include "state/boot_state.h"

namespace {

constexpr uint32_t kBios = 0xB105u, kEntry = 0x80010000u;

CPUState g_ctx;
uint8_t* g_blob;
size_t g_blob_len;
uint8_t* g_raw;
size_t g_raw_len;
int g_frames;

// Halfway through the program's 24 frames: keep both blobs of that machine.
void on_vblank()
{
    if (++g_frames != 12)
        return;
    boot_state_save_buffer(&g_ctx, kBios, kEntry, &g_blob, &g_blob_len);
    boot_state_save_buffer_raw(&g_ctx, kBios, kEntry, &g_raw, &g_raw_len);
}

template <class F> double best_ms(F f)
{
    double best = 1e30;
    for (int round = 0; round < 10; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms < best)
            best = ms;
    }
    return best;
}

} // namespace

int main()
{
    bench_run_state_machine(g_ctx, on_vblank);
    if (!g_blob || !g_raw) {
        std::fprintf(stderr, "bench_savestate: the program ended before its save point\n");
        return 1;
    }
    // The machine as it was at the save point, for every round.
    boot_state_load_buffer(g_raw, g_raw_len, kBios, kEntry, &g_ctx);

    BenchScratch scratch("savestate-bench");
    const std::string path = (scratch.dir / "slot.pst").string();
    auto save_buffer = [](int raw) {
        uint8_t* data = nullptr;
        size_t len = 0;
        if (raw)
            boot_state_save_buffer_raw(&g_ctx, kBios, kEntry, &data, &len);
        else
            boot_state_save_buffer(&g_ctx, kBios, kEntry, &data, &len);
        std::free(data);
    };
    const double save_ms = best_ms([&] { save_buffer(0); });
    const double file_ms = best_ms([&] { boot_state_save(&g_ctx, kBios, kEntry, path.c_str()); });
    const double load_ms = best_ms([] { boot_state_load_buffer(g_blob, g_blob_len, kBios, kEntry, &g_ctx); });
    gpu_vram_dirty_set_tracking(1);
    save_buffer(1); // fills the mirror
    const double raw_save_ms = best_ms([&] { save_buffer(1); });
    const double raw_load_ms = best_ms([] { boot_state_load_buffer(g_raw, g_raw_len, kBios, kEntry, &g_ctx); });
    gpu_vram_dirty_set_tracking(0);

    std::printf("savestate_blob_bytes %zu bytes\n", g_blob_len);
    std::printf("savestate_save_buffer %.3f ms\n", save_ms);
    std::printf("savestate_save_file %.3f ms\n", file_ms);
    std::printf("savestate_load_buffer %.3f ms\n", load_ms);
    std::printf("savestate_raw_blob_bytes %zu bytes\n", g_raw_len);
    std::printf("savestate_raw_save_buffer %.3f ms\n", raw_save_ms);
    std::printf("savestate_raw_load_buffer %.3f ms\n", raw_load_ms);
    std::free(g_blob);
    std::free(g_raw);
    return 0;
}
