// Video timing of the guest: cycles per VBlank period, per line and lines
// per frame for the current standard, read by the VBlank service and the
// root counters. 60 Hz until the GPU's display mode selects 50 Hz; each
// switch counts a generation the frame pacer follows.
#include "psx_guest_clock.h"

extern "C" {
uint32_t g_psx_vblank_cycles = 564480u;
uint32_t g_psx_hblank_cycles = 2146u;
uint32_t g_psx_lines_per_frame = 263u;
}

namespace {
int s_pal;
uint32_t s_generation;
}

extern "C" int psx_video_timing_is_pal(void) { return s_pal; }
extern "C" uint32_t psx_video_timing_generation(void) { return s_generation; }

extern "C" int psx_video_timing_set_pal(int pal)
{
    const int want = pal ? 1 : 0;
    const int changed = want != s_pal;
    s_pal = want;
    if (changed) ++s_generation;
    if (want) {
        g_psx_vblank_cycles = 677376u;
        g_psx_hblank_cycles = 2157u;
        g_psx_lines_per_frame = 314u;
    } else {
        g_psx_vblank_cycles = 564480u;
        g_psx_hblank_cycles = 2146u;
        g_psx_lines_per_frame = 263u;
    }
    return changed;
}
