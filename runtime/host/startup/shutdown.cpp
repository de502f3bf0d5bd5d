// The end of the guest session: the exit trace of the guest's last calls
// and stack, the summary lines, and the release of the host resources in a
// fixed order. Also the frame limit that ends a session normally after a
// given number of frames (unattended runs, tests and benchmarks).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "config/psx_switches.h"
#include "core/scheduler.h"
#include "devices/cards/memcard_files.h"
#include "gpu/gl_renderer.h"
#include "gpu/vk_renderer.h"
#include "gpu/gpu_core.h"
#include "diagnostics/diag_hooks.h"
#include "host/audio/audio_output.h"
#include "host/input/host_input_install.h"
#include "host/input/host_mice.h"
#include "host/video/host_window.h"
#include "host/startup/startup_state.h"
#include "host/present/sw_present.h"
#include "host/present/sw_present_fmv_hd.h"
#include "host/frame/mod_frame_hooks.h"
#include "overlay/autocompile.h"
#include "interp/interp_exec.h"
#include "overlay/overlay_capture.h"
#include "interp/precise_slice.h"
#include "platform/psx_sdl_video.h"
#include "state/psx_rewind.h"

namespace {

uint64_t s_frame_limit;
uint64_t s_frames_seen;

// Counted once per frame; the guest leaves the scheduler as a finished run.
void frame_limit_hook()
{
    if (!s_frame_limit || ++s_frames_seen < s_frame_limit) return;
    if (g_in_scheduler_run) psx_scheduler_longjmp(PSX_SCHED_ESC_FINISHED, 0, 0);
}

} // namespace

uint64_t startup_frame_limit(void)
{
    const char* v = psx_switch_text(PSX_SW_FRAME_LIMIT);
    if (!v || !*v) return 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (*end || v[0] == '-') {
        std::fprintf(stderr, "kelvanite: PSX_FRAME_LIMIT=%s ignored (expected a frame count)\n", v);
        return 0;
    }
    return n;
}

void startup_arm_frame_limit(uint64_t frames)
{
    s_frame_limit = frames;
    s_frames_seen = 0;
    if (frames && !mod_frame_hook_registered(frame_limit_hook)) mod_register_frame_hook(frame_limit_hook);
}

void shutdown_runtime(void)
{
    // the compile run first, then every capture still on its way to disk
    autocompile_shutdown();
    overlay_autocapture_shutdown();
    overlay_capture_wait_pending();
    overlay_capture_write_json();
    psx_local_mouse_clear();
    psx_ps_mouse_release();
    psx_rewind_shutdown();
    memcard_flush_all();
    sdl_audio_close_output();
    host_input_shutdown();
    debug_server_shutdown();
}

int startup_finish_session(CPUState& cpu)
{
    psx_exit_trace_write(&cpu);
    if (psx_switch(PSX_SW_EXIT_HALT))
        psx_fatal_halt("top-level dispatch returned PC=0 (abnormal boot exit \xE2\x80\x94 inspect live)");
    std::printf("kelvanite runtime: execution completed, PC=0x%08X\n", cpu.pc);
    std::printf("kelvanite runtime: [slice diag] slice_fired=%llu slice_irq_taken=%llu dirty_insns=%llu "
                "exit_pc=0x%08X reason=%u iter=%u dispatchable=%u dirty=%u in_text=%u want=%u\n",
                (unsigned long long)g_slice_fired, (unsigned long long)g_slice_irq_taken,
                (unsigned long long)g_interp_insns_run, g_slice_exit_pc, g_slice_exit_reason, g_slice_exit_iter,
                g_slice_exit_dispatchable, g_slice_exit_dirty, g_slice_exit_in_text, g_slice_exit_want);
    std::fflush(stdout);
    shutdown_runtime();
    gpu_set_vblank_callback(nullptr);
    sw_present_fmv_hd_shutdown();
    sw_present_shutdown();
    // the renderers' contexts before the window they live on; what the
    // Vulkan renderer drew comes back into the CPU copy first
    gl_renderer_shutdown();
    vk_renderer_sync_cpu();
    vk_renderer_shutdown();
    if (PsxSdlWindow* w = host_window()) {
        host_window_set(nullptr);
        psx_sdl_destroy_window(w);
    }
    psx_sdl_video_quit();
    return 0;
}
