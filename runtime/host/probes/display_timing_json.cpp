// The display-timing members for the inspection server.
#include <stdio.h>

#include "devices/spu/spu_shadow.h"
#include "host/frame/frame_pacing.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/frame/vblank_frame.h"
#include "host/probes/host_json.h"
#include "host/probes/load_probes.h"

// Writes the display-timing members as a bare comma-separated list, without enclosing braces, and
// returns the number of characters written. Everything goes out in one append, so a buffer that is
// too small cuts the text in mid-member and the result is then size - 1.
extern "C" size_t psx_display_timing_json(char* buffer, size_t size)
{
    if (!buffer || size == 0) return 0;
    SpuShadowInfo hq{};
    spu_shadow_get_info(&hq);
    char swaps[1024];
    host_gl_stats_neighbours()->gl_swap_timing_json(swaps, sizeof swaps);
    // Read once, so that pal and guest_hz always agree.
    const int pal = psx_video_timing_is_pal();
    size_t used = 0;
    // A frame period of 20 ms gives a pacer_hz of 50; a period of 0 gives 0 instead of a division
    // by zero. An empty swap text becomes {}, so that member still has a value.
    host_json_append(
        buffer, size, &used,
        "\"pal\":%d,\"guest_hz\":%.6f,\"pacer_hz\":%.6f,\"host_hz\":%.3f,\"vsync_requested\":%d,\"swap_requested\":%d,"
        "\"vsync_owns_clock\":%d,\"fast_forward\":%d,\"spu_hq_enabled\":%d,\"spu_hq_proven\":%d,"
        "\"spu_hq_reverts\":%llu,\"spu_hq_correlation\":%.6f,\"spu_hq_level_ratio\":%.6f,\"spu_hq_gain\":%.6f,"
        "\"fast_forward_target\":%.1f,\"fast_forward_toggle_mode\":%d,\"swaps\":%s",
        pal ? 1 : 0, pal ? 50.0 : 59.94, g_frame_period_ms > 0 ? 1000.0 / g_frame_period_ms : 0.0, g_host_refresh_hz,
        g_video_vsync, present_effective_swap_interval(), psx_present_vsync_owns_cadence(),
        psx_presentation_fast_forward(), hq.enabled ? 1 : 0, hq.engaged ? 1 : 0,
        (unsigned long long)hq.degrade_count, double(hq.correlation), double(hq.level_ratio), double(hq.gain),
        manual_fast_forward_multiplier(), g_fast_forward_toggle_mode, swaps[0] ? swaps : "{}");
    return used;
}
