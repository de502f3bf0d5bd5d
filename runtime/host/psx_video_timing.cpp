// Video timing of the guest: cycles per VBlank period, per line and lines
// per frame for the current standard, read by the VBlank service and the
// root counters. 60 Hz until the GPU's display mode selects 50 Hz.
#include "psx_guest_clock.h"

extern "C" {
uint32_t g_psx_vblank_cycles = 564480u;
uint32_t g_psx_hblank_cycles = 2146u;
uint32_t g_psx_lines_per_frame = 263u;
}

namespace {
int s_pal;
}

extern "C" int psx_video_timing_set_pal(int pal)
{
    const int want = pal ? 1 : 0;
    if (want) {
        g_psx_vblank_cycles = 677376u;
        g_psx_hblank_cycles = 2157u;
        g_psx_lines_per_frame = 314u;
    } else {
        g_psx_vblank_cycles = 564480u;
        g_psx_hblank_cycles = 2146u;
        g_psx_lines_per_frame = 263u;
    }
    const int changed = want != s_pal;
    s_pal = want;
    return changed;
}
