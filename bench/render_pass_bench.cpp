// Cost of one empty render pass (checkpoint of the whole machine, the
// frozen run of a callback that draws nothing, the restore) on the
// save-state test program's machine halfway through its frames, with a
// renderer stand-in whose pass entry points do nothing; and the same with
// the restore check on (two state hashes). Medians of 200 passes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_state_machine.h"
#include "cg_harness.h"
#include "config/psx_switches.h"
#include "gpu/render_transaction.h"
#include "psx_memory.h"
#include "psx_mod_render.h"

namespace {

CPUState g_ctx;
CPUState g_at_half;
std::vector<uint8_t> g_ram;
int g_frames;

void on_vblank()
{
    if (++g_frames != 12)
        return;
    g_at_half = g_ctx;
    g_ram.assign(memory_get_ram_ptr(), memory_get_ram_ptr() + memory_get_ram_bytes());
}

int ready() { return 0; }
int begin(int, int, int, int, int, uint32_t, int) { return 1; }
int empty_pass(CPUState*, void*, uint32_t) { return 1; }

double median_us(int n)
{
    std::vector<double> us;
    const VUDIvoRenderPassRequest r = {16, 0x8000, 0, 0, 320, 240};
    for (int i = 0; i < n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!psx_mod_render_pass(&g_ctx, &r, empty_pass, nullptr)) {
            std::fprintf(stderr, "bench_render_pass: the pass was refused (%s)\n",
                         render_pass_last_attempt()->reason);
            std::exit(1);
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(us.begin(), us.begin() + n / 2, us.end());
    return us[n / 2];
}

} // namespace

int main()
{
    bench_run_state_machine(g_ctx, on_vblank);
    if (g_ram.empty()) {
        std::fprintf(stderr, "bench_render_pass: the program ended before its halfway frame\n");
        return 1;
    }
    g_ctx = g_at_half;
    std::copy(g_ram.begin(), g_ram.end(), memory_get_ram_ptr());

    static RenderPassRendererRow row = *render_pass_renderer_row_neutral();
    row.pass_unavailable = ready;
    row.pass_begin = begin;
    render_pass_renderer_row_set(&row);
    render_pass_install();
    render_pass_reset_session();

    median_us(10); // the checkpoint's buffers, once
    const double plain = median_us(200);
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, "1");
    const double verified = median_us(200);
    RenderPassStats st;
    render_pass_get_stats(&st);
    std::printf("render_pass_empty %.1f us\n", plain);
    std::printf("render_pass_empty_verified %.1f us\n", verified);
    std::printf("render_pass_checkpoint_ram %u bytes\n", memory_get_ram_bytes());
    std::printf("render_pass_verify_mismatches %llu passes\n", (unsigned long long)st.verify_mismatch);
    return 0;
}
