// The frame blend and the flash guard over small frames: first frames,
// floor averages, size changes, the limited sequences with and without a
// reversal, limits and bad arguments.
#include <gtest/gtest.h>

#include <vector>

#include "host/filters/flash_guard.h"
#include "host/filters/frame_blend.h"

namespace {

TEST(FrameBlend, AveragesWithThePreviousUnblendedFrame) {
    DeduzoFrameBlend *b = deduzo_frame_blend_create();
    ASSERT_NE(b, nullptr);
    std::vector<uint32_t> f(6, 0x00000000);
    EXPECT_EQ(deduzo_frame_blend_apply(b, f.data(), 3, 2, 12), 0);
    EXPECT_EQ(f[0], 0u);
    f.assign(6, 0xFFFFFFFF);
    EXPECT_EQ(deduzo_frame_blend_apply(b, f.data(), 3, 2, 12), 1);
    EXPECT_EQ(f[5], 0x7F7F7F7Fu);
    f.assign(6, 0x01030507);
    EXPECT_EQ(deduzo_frame_blend_apply(b, f.data(), 3, 2, 12), 1);
    EXPECT_EQ(f[0], deduzo_avg_bytes(0x01030507, 0xFFFFFFFF)); // with the stored input, not the blend
    EXPECT_EQ(deduzo_avg_bytes(0x01030507, 0xFFFFFFFF), 0x80818283u);
    deduzo_frame_blend_destroy(b);
}

TEST(FrameBlend, HoldingNeverBlendsAfterASizeChangeUntilAFrameIsStored) {
    DeduzoFrameBlend *b = deduzo_frame_blend_create();
    std::vector<uint32_t> f(16, 0x10101010), g(16, 0x30303030);
    EXPECT_EQ(deduzo_frame_blend_apply(b, f.data(), 2, 2, 8), 0);
    EXPECT_EQ(deduzo_frame_blend_apply_holding(b, g.data(), 4, 4, 16), 0); // new size
    EXPECT_EQ(deduzo_frame_blend_apply_holding(b, g.data(), 4, 4, 16), 0);
    EXPECT_EQ(g[0], 0x30303030u);
    EXPECT_EQ(deduzo_frame_blend_apply(b, f.data(), 4, 4, 16), 0);
    EXPECT_EQ(deduzo_frame_blend_apply_holding(b, g.data(), 4, 4, 16), 1);
    EXPECT_EQ(g[15], 0x20202020u);
    g.assign(16, 0x30303030);
    EXPECT_EQ(deduzo_frame_blend_apply_holding(b, g.data(), 4, 4, 16), 1); // the stored frame stays
    EXPECT_EQ(g[0], 0x20202020u);
    // a row stride beyond the pixels leaves the gap alone
    std::vector<uint32_t> wide(8, 0x00000000);
    EXPECT_EQ(deduzo_frame_blend_apply(b, wide.data(), 2, 2, 16), 0);
    wide.assign(8, 0xFEFEFEFE);
    EXPECT_EQ(deduzo_frame_blend_apply(b, wide.data(), 2, 2, 16), 1);
    EXPECT_EQ(wide, (std::vector<uint32_t>{0x7F7F7F7F, 0x7F7F7F7F, 0xFEFEFEFE, 0xFEFEFEFE, 0x7F7F7F7F, 0x7F7F7F7F,
                                           0xFEFEFEFE, 0xFEFEFEFE}));
    EXPECT_EQ(deduzo_frame_blend_apply(b, wide.data(), 2, 2, 7), 0); // below width * 4: refused
    EXPECT_EQ(wide[0], 0x7F7F7F7Fu);
    EXPECT_EQ(deduzo_frame_blend_apply(nullptr, wide.data(), 2, 2, 16), 0);
    deduzo_frame_blend_destroy(b);
    deduzo_frame_blend_destroy(nullptr);
}

// Grey frames of one byte value (the fourth byte 0x80).
struct Guard {
    DeduzoFlashGuard *g = deduzo_flash_guard_create();
    std::vector<uint8_t> px;
    ~Guard() { deduzo_flash_guard_destroy(g); }
    int frame(uint8_t v, int w = 8, int h = 4) {
        px.assign(size_t(w * h * 4), v);
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 0x80;
        return deduzo_flash_guard_apply(g, px.data(), w, h, size_t(w) * 4);
    }
    DeduzoFlashGuardStats stats() const {
        DeduzoFlashGuardStats s;
        deduzo_flash_guard_get_stats(g, &s);
        return s;
    }
};

TEST(FlashGuard, LimitsTwoFramesInARowWithoutAReversal) {
    Guard g;
    EXPECT_EQ(g.frame(0), 0);
    const int shown[] = {11, 22, 255};
    for (int want : shown) {
        g.frame(255);
        EXPECT_EQ(g.px[0], want);
        EXPECT_EQ(g.px[3], 0x80);
    }
    EXPECT_EQ(g.stats().limited, 2u);
    EXPECT_EQ(g.stats().flashes, 0u);
    EXPECT_EQ(g.stats().max_delta, 255);
}

TEST(FlashGuard, AReversalOpensAWindowThatKeepsLimiting) {
    Guard g;
    g.frame(0);
    EXPECT_EQ(g.frame(255), 1);
    EXPECT_EQ(g.px[0], 11);
    EXPECT_EQ(g.frame(0), 0); // 11 from the shown frame: within the limit
    EXPECT_EQ(g.stats().flashes, 1u);
    EXPECT_EQ(g.stats().window_active, 1);
    const int shown[] = {11, 22, 33, 44, 55};
    for (int want : shown) {
        EXPECT_EQ(g.frame(255), 1);
        EXPECT_EQ(g.px[0], want);
    }
    EXPECT_EQ(g.stats().flashes, 1u); // the reversal inside the window is not counted
    EXPECT_EQ(g.stats().frames, 8u);
}

TEST(FlashGuard, MeanSamplesEverySecondRowAndFourthPixel) {
    Guard g;
    g.frame(0);
    // white in rows 1 and 3 and in the columns between samples only
    for (size_t y = 0; y < 4; ++y)
        for (size_t x = 0; x < 8; ++x)
            if ((y & 1) || (x & 3)) g.px[(y * 8 + x) * 4] = 255;
    EXPECT_EQ(deduzo_flash_guard_apply(g.g, g.px.data(), 8, 4, 32), 0);
    EXPECT_EQ(g.stats().max_delta, 0);
}

TEST(FlashGuard, LimitClampAndBadArguments) {
    Guard g;
    deduzo_flash_guard_set_limit(g.g, 300);
    EXPECT_EQ(deduzo_flash_guard_get_limit(g.g), 255);
    deduzo_flash_guard_set_limit(g.g, -5);
    EXPECT_EQ(deduzo_flash_guard_get_limit(g.g), 0);
    EXPECT_EQ(g.frame(0), 0);
    EXPECT_EQ(g.frame(255), 0);
    EXPECT_EQ(g.stats().frames, 0u); // disabled: not even counted
    deduzo_flash_guard_set_limit(g.g, 12);
    std::vector<uint8_t> px(64, 0);
    EXPECT_EQ(deduzo_flash_guard_apply(g.g, px.data(), 4, 4, 15), 0);
    EXPECT_EQ(g.stats().frames, 0u);
    EXPECT_EQ(deduzo_flash_guard_get_limit(nullptr), 0);
    DeduzoFlashGuardStats s;
    s.frames = 99;
    deduzo_flash_guard_get_stats(nullptr, &s);
    EXPECT_EQ(s.frames, 0u);
}

} // namespace
