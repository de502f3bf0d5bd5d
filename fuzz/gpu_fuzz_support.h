// What the GPU fuzz targets share: GP0/GP1 writes that skip the words the
// GPU answers with a deliberate machine halt (unknown and unimplemented
// commands), the display read-out a presenter makes of the current state,
// and the snapshot round trip every reachable state must pass.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"

namespace psxfuzz {

inline void gp0_word(uint32_t w)
{
    if (gpu::fifo.gp0_state == gpu::GP0_IDLE) {
        const uint32_t cmd = w >> 24;
        if (cmd == 0x1F || (cmd >= 0xF0 && cmd <= 0xFE)) return;
    }
    gpu_write_gp0(w);
}

inline void gp1_word(uint32_t w)
{
    const uint32_t cmd = (w >> 24) & 0x3F;
    if (cmd > 0x08 && !(cmd >= 0x10 && cmd <= 0x1F)) return;
    gpu_write_gp1(w);
}

inline void read_out_display()
{
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    // The 24-bit scan-out, as the presenters use it: only for a 24-bit
    // display, into a frame of the display's own width.
    static std::vector<uint32_t> frame(640 * 576);
    if (info.depth24 && info.width > 0 && info.width <= 640 && info.output_height > 0 &&
        info.output_height <= 576)
        gpu_depth24_stage_scanout(&info, frame.data(), info.width, 16);
    (void)gpu_depth24_rgb_limit(info.x, 1024);
    if (info.width > 0 && info.visible_height > 0) {
        (void)gpu_display_pixel_argb(&info, 0, 0);
        (void)gpu_display_pixel_argb(&info, info.width - 1, info.visible_height - 1);
    }
}

inline std::vector<uint8_t> gpu_record()
{
    std::vector<uint8_t> r(gpu_snapshot_bytes());
    if (!gpu_snapshot_write(r.data())) abort();
    return r;
}

// The state as it stands saves, loads and saves again to the same bytes.
inline void check_round_trip()
{
    const std::vector<uint8_t> r = gpu_record();
    if (!gpu_snapshot_read(r.data(), r.size())) {
        fprintf(stderr, "gpu: a state GP0/GP1 reached is refused by the snapshot reader\n");
        abort();
    }
    if (gpu_record() != r) {
        fprintf(stderr, "gpu: the snapshot does not round-trip\n");
        abort();
    }
}

}  // namespace psxfuzz
