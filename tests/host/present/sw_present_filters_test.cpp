// Picture steps of the software path on small buffers: 60 FPS smoothing of
// a picture that changes every second VBlank (and its scene-cut escape),
// the PSX_FRAME_BLEND blend, and the black frames at the start of a movie.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "support/switches.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_vram.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/present/sw_present.h"
#include "support/fresh_process.h"

namespace {

constexpr int kW = 64, kH = 64;

std::vector<uint32_t> frame(uint32_t colour) { return std::vector<uint32_t>(kW * kH, colour); }

// Runs one picture through smoothing and returns its first pixel.
uint32_t smooth(uint32_t colour)
{
    std::vector<uint32_t> p = frame(colour);
    smooth_60_present(p.data(), kW, kH, 1);
    for (uint32_t v : p) EXPECT_EQ(v, p[0]) << "the whole picture is treated alike";
    return p[0];
}

TEST(SwPresentFilters, SmoothingBlendsTheNewPictureAfterARepeat)
{
    psx_smooth_60fps_set(1);
    // P P Q Q R: shown P P blend(P,Q) Q blend(Q,R)
    EXPECT_EQ(smooth(0xFF101010u), 0xFF101010u);
    EXPECT_EQ(smooth(0xFF101010u), 0xFF101010u);
    EXPECT_EQ(smooth(0xFF202020u), 0xFF181818u);
    EXPECT_EQ(smooth(0xFF202020u), 0xFF202020u);
    EXPECT_EQ(smooth(0xFF303030u), 0xFF282828u);
    // a scene cut after a repeat is shown as it is
    EXPECT_EQ(smooth(0xFF303030u), 0xFF303030u);
    EXPECT_EQ(smooth(0xFFF0F0F0u), 0xFFF0F0F0u);
    // a new picture without a repeat before it is not blended
    EXPECT_EQ(smooth(0xFFE0E0E0u), 0xFFE0E0E0u);
    std::vector<uint32_t> p = frame(0xFF000000u);
    smooth_60_present(p.data(), kW, kH, 0);
    EXPECT_EQ(p[0], 0xFF000000u) << "an ineligible frame resets the state";
    EXPECT_EQ(smooth(0xFF101010u), 0xFF101010u);
    psx_smooth_60fps_set(0);
    EXPECT_EQ(smooth(0xFF101010u), 0xFF101010u) << "off: nothing changes";
    EXPECT_EQ(smooth(0xFF303030u), 0xFF303030u);
}

TEST(SwPresentFilters, FrameBlendMixesSameSizedFrames)
{
    EXPECT_IN_FRESH_PROCESS({
        psxtest::set_switch("PSX_FRAME_BLEND", "1");
        std::vector<uint32_t> a = frame(0xFF204060u), b = frame(0xFF6040A0u);
        frame_blend_apply(a.data(), kW, kH, 1);
        EXPECT_EQ(a[0], 0xFF204060u) << "the first frame is shown as it is";
        frame_blend_apply(b.data(), kW, kH, 1);
        EXPECT_EQ(b[0], 0xFF404080u) << "half of each";
        std::vector<uint32_t> c(32 * 16, 0xFF000000u);
        frame_blend_apply(c.data(), 32, 16, 1);
        EXPECT_EQ(c[0], 0xFF000000u) << "a size change is shown unblended";
    });
}

TEST(SwPresentFilters, MovieAfterAnIdleDecoderStartsWithTwoBlackFrames)
{
    static int mdec_recent;
    HostDriveNeighbours row = *host_drive_neighbours_neutral();
    row.mdec_active_within = [](uint32_t frames) { return frames >= 3 ? mdec_recent : 0; };
    host_drive_neighbours_set(&row);
    gpu_init();
    gpu_write_gp1(0x08000010u); // 24-bit, 256 wide
    gpu_write_gp1(0x03000000u);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 512; ++x) vram[y * PSX_VRAM_WIDTH + x] = 0x7F7F;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    ASSERT_EQ(info.depth24, 1);
    std::vector<uint32_t> out((size_t)info.width * info.output_height);
    auto staged_black = [&] {
        depth24_cutover_track(&info);
        depth24_stage_scanout(&info, out.data(), info.width);
        return out[(size_t)10 * info.width + 10] == 0xFF000000u;
    };
    depth24_cutover_clear(0);
    mdec_recent = 0;
    EXPECT_FALSE(staged_black()) << "an idle decoder: the picture shows";
    mdec_recent = 1;
    EXPECT_TRUE(staged_black()) << "the movie starts";
    EXPECT_TRUE(staged_black());
    EXPECT_FALSE(staged_black()) << "two black frames only";
    // a pause shorter than 30 frames does not blank again
    row.mdec_active_within = [](uint32_t frames) { return frames >= 30 ? 1 : mdec_recent; };
    mdec_recent = 0;
    EXPECT_FALSE(staged_black());
    mdec_recent = 1;
    EXPECT_FALSE(staged_black());
    host_drive_neighbours_reset();
}

}  // namespace
