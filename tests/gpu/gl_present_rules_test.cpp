// The OpenGL presenter's decisions that need no driver: the fit, the skip
// rule and its forced presents, host-image fits, overlay scale, recorded
// present sizes, the settings' clamps and the swap-timing text.
#include "gpu/gl_present_rules.h"

#include <gtest/gtest.h>
#include <math.h>
#include <nlohmann/json.hpp>

#include <string.h>

#include <string>

namespace {

TEST(GlPresentFit, PillarboxesLetterboxesOrFills)
{
    // The picture takes the full window in one direction and is centred in the other. 1920 x 1080
    // at 4:3 gives a width of 1080 * 4 / 3 = 1440 and bars of (1920 - 1440) / 2 = 240. 1280 x 1024
    // at 16:9 gives a height of 720 and an offset of 152.
    const struct {
        int W, H, a, b;
        GlRect want;
        int bars;
    } cases[] = {
        {1920, 1080, 4, 3, {240, 0, 1440, 1080}, 1},
        {640, 480, 4, 3, {0, 0, 640, 480}, 0},
        {640, 600, 4, 3, {0, 60, 640, 480}, 1},
        {1280, 1024, 16, 9, {0, 152, 1280, 720}, 1},
        {641, 480, 4, 3, {0, 0, 641, 480}, 0}, // 641 * 3 / 4 rounds down to 480: filled
        {0, 480, 4, 3, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const GlRect r = gl_present_fit(c.W, c.H, c.a, c.b);
        EXPECT_TRUE(r == c.want) << c.W << "x" << c.H << " -> " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        // A window without width has no picture to measure bars against, so that case checks the
        // rectangle alone.
        if (c.W > 0) EXPECT_EQ(c.bars, gl_present_leaves_bars(r, c.W, c.H)) << c.W << "x" << c.H;
    }
}

TEST(GlPresentTrack, AnUnchangedPictureIsSkippedAndInvalidateForcesEight)
{
    GlPresentTrack t;
    gl_present_track_reset(&t);
    const GlRect src{0, 0, 320, 240};
    const GlPresentDemand quiet{};
    // the first present after start-up: everything dirty
    EXPECT_FALSE(gl_present_should_skip(&t, 0, src, quiet));
    gl_present_track_presented(&t, 0, src);
    EXPECT_TRUE(gl_present_should_skip(&t, 0, src, quiet));
    gl_present_track_invalidate(&t);
    int forced = 0;
    // The loop runs past the expected 8, so a count that failed to stop would show up as 12.
    for (int i = 0; i < 12; ++i) {
        if (gl_present_should_skip(&t, 0, src, quiet)) break;
        ++forced;
        gl_present_track_presented(&t, 0, src);
        // the picture is clean after the first: only the count keeps them
        if (i == 0) EXPECT_FALSE(gl_present_dirty_any(&t, src.x, src.y, src.w, src.h, 0));
    }
    EXPECT_EQ(8, forced);
}

TEST(GlPresentTrack, WhatDefeatsTheSkip)
{
    GlPresentTrack t;
    gl_present_track_reset(&t);
    const GlRect src{0, 0, 320, 240};
    gl_present_track_presented(&t, 0, src);
    // The same question with no demand is answered with a skip, so each refusal below has one
    // cause: the single argument that differs.
    ASSERT_TRUE(gl_present_should_skip(&t, 0, src, GlPresentDemand{}));
    EXPECT_FALSE(gl_present_should_skip(&t, 0, GlRect{0, 240, 320, 240}, GlPresentDemand{})) << "other rectangle";
    EXPECT_FALSE(gl_present_should_skip(&t, 1, src, GlPresentDemand{})) << "other path";
    EXPECT_FALSE(gl_present_should_skip(&t, 0, src, GlPresentDemand{1, 0, 0, 0})) << "native request";
    EXPECT_FALSE(gl_present_should_skip(&t, 0, src, GlPresentDemand{0, 1, 0, 0})) << "overlay";
    EXPECT_FALSE(gl_present_should_skip(&t, 0, src, GlPresentDemand{0, 0, 1, 0})) << "vsync";
    EXPECT_FALSE(gl_present_should_skip(&t, 0, src, GlPresentDemand{0, 0, 0, 1})) << "interpolation";
    // a draw on the last pixel of the rectangle's last block, and one just outside
    gl_present_mark_dirty(&t, 320, 0, 330, 10);
    EXPECT_TRUE(gl_present_should_skip(&t, 0, src, GlPresentDemand{})) << "block column 20 lies outside 0..319";
    // The marking call takes two inclusive corners, so this is one pixel, in block column 319 / 16
    // = 19, the last one the picture covers.
    gl_present_mark_dirty(&t, 319, 239, 319, 239);
    EXPECT_FALSE(gl_present_should_skip(&t, 0, src, GlPresentDemand{}));
    // the native-wide picture takes whole block rows
    gl_present_track_presented(&t, 1, src);
    // Columns 1000..1023 lie far right of the 320-wide source, yet on path 1 they defeat the skip
    // because they share its rows.
    gl_present_mark_dirty(&t, 1000, 100, 1023, 110);
    EXPECT_FALSE(gl_present_should_skip(&t, 1, src, GlPresentDemand{}));
    gl_present_track_presented(&t, 1, src);
    // Presenting on path 1 also clears whole rows, so the blocks just marked are clean again.
    // Unlike the marking call, this one takes a width and height: 24 x 11 covers 1000..1023 x
    // 100..110.
    EXPECT_FALSE(gl_present_dirty_any(&t, 1000, 100, 24, 11, 0));
}

TEST(GlPresentTrack, RectanglesAreClippedToVram)
{
    GlPresentTrack t;
    gl_present_track_reset(&t);
    // A negative start and an oversized extent are cut to the 1024 x 512 area, so this clears
    // every block, as the next check confirms.
    gl_present_dirty_clear(&t, -50, -50, 5000, 5000, 0);
    EXPECT_FALSE(gl_present_dirty_any(&t, 0, 0, 1024, 512, 0));
    // Only pixel (1023, 511) of this range lies in VRAM, so the last block alone becomes dirty.
    gl_present_mark_dirty(&t, 1023, 511, 2000, 900);
    EXPECT_TRUE(gl_present_dirty_any(&t, 1008, 496, 16, 16, 0));
    EXPECT_FALSE(gl_present_dirty_any(&t, 1008, 496, 0, 16, 0)) << "an empty rectangle has no blocks";
    EXPECT_FALSE(gl_present_dirty_any(&t, 2000, 0, 16, 16, 0));
}

TEST(GlPresentHostFit, ShortFramesAndCrops)
{
    const GlRect box{160, 0, 1280, 960};
    float right = 0;
    // 176 lines keep their 240-line proportion: 704 rows, centred
    GlRect r = gl_present_host_fit(box, 320, 176, 0, &right);
    // The height is 960 * 176 / 240 = 704 and the offset (960 - 704) / 2 = 128. The last output is
    // the share of the source width to sample, here all of it.
    EXPECT_TRUE(r == (GlRect{160, 128, 1280, 704})) << r.y << " " << r.h;
    EXPECT_FLOAT_EQ(1.0f, right);
    // 224 lines fill the box
    r = gl_present_host_fit(box, 320, 224, 0, &right);
    // By the 240-line rule 224 lines would take 896 rows; they are stretched to the full 960
    // instead.
    EXPECT_TRUE(r == box);
    // the first 256 of 320 columns in four fifths of the box
    r = gl_present_host_fit(box, 320, 240, 256, &right);
    // The width is 1280 * 256 / 320 = 1024, kept at the box's left edge and not centred, with 256
    // / 320 = 0.8 of the source sampled.
    EXPECT_TRUE(r == (GlRect{160, 0, 1024, 960}));
    EXPECT_FLOAT_EQ(0.8f, right);
    // a 1-line frame in a tiny box stays at least one row
    r = gl_present_host_fit(GlRect{0, 0, 4, 3}, 320, 1, 0, nullptr);
    // One line of 240 in a 3-row box comes to 0.0125 rows, which would round down to nothing. This
    // call also shows that the last output may be null.
    EXPECT_EQ(1, r.h);
}

TEST(GlPresentOverlay, ScaleAndMarginFollowTheWindowHeight)
{
    const struct {
        int H, k, margin;
    } cases[] = {{400, 1, 8}, {479, 1, 8}, {480, 1, 8}, {1080, 2, 16}, {2160, 4, 32}, {4320, 8, 64}, {9000, 8, 64}};
    // The scale is a whole number held within 1..8, and the margin is 8 pixels per step of it, so
    // both grow together.
    for (const auto& c : cases) {
        int k = 0, m = 0;
        gl_present_overlay_scale(c.H, &k, &m);
        EXPECT_EQ(c.k, k) << c.H;
        EXPECT_EQ(c.margin, m) << c.H;
    }
}

TEST(GlPresentPayload, EightyBytesPlusEachIncludedImage)
{
    static const uint32_t px[1] = {0};
    const uint32_t* none[4] = {nullptr, nullptr, nullptr, nullptr};
    int w0[4] = {}, h0[4] = {};
    // A nonzero start value proves that the mask is written even when no image is present.
    uint32_t mask = 99;
    EXPECT_EQ(80u, gl_present_payload_size(none, w0, h0, &mask));
    EXPECT_EQ(0u, mask);
    // the message box 200 x 16 and the volume bar 64 x 8; a rewind strip
    // with pixels but no height does not count
    const uint32_t* imgs[4] = {px, px, px, nullptr};
    int w[4] = {200, 64, 320, 0}, h[4] = {16, 8, 0, 0};
    // Pixels take four bytes: 200 * 16 * 4 = 12800 and 64 * 8 * 4 = 2048. Images 0 and 1 set bits
    // 0 and 1, which makes the mask 3; the strip of height 0 adds neither bytes nor a bit.
    EXPECT_EQ(80u + 12800u + 2048u, gl_present_payload_size(imgs, w, h, &mask));
    EXPECT_EQ(3u, mask);
}

TEST(GlPresentSettings, Clamps)
{
    // Values very close to 1 snap to it and finite ones are held within 0.5..3. Infinity is not
    // clamped to 3: it goes to 1, as NaN does.
    const struct {
        float in, want;
    } gamma[] = {{1.0f, 1.0f}, {1.004f, 1.0f}, {0.996f, 1.0f}, {1.2f, 1.2f}, {0.1f, 0.5f},
                 {9.0f, 3.0f}, {NAN, 1.0f},     {INFINITY, 1.0f}, {-INFINITY, 1.0f}};
    for (const auto& g : gamma) EXPECT_FLOAT_EQ(g.want, gl_present_normalise_gamma(g.in)) << g.in;
    EXPECT_FLOAT_EQ(0.0f, gl_present_clamp_strength(-1.0f));
    EXPECT_FLOAT_EQ(1.0f, gl_present_clamp_strength(2.0f));
    EXPECT_FLOAT_EQ(0.0f, gl_present_clamp_strength(NAN));
    EXPECT_FLOAT_EQ(0.3f, gl_present_clamp_strength(0.3f));
    int n, d;
    // One bad part discards the pair, so the result is 4:3 and the valid 9 is not kept.
    gl_present_normalise_aspect(0, 9, &n, &d);
    EXPECT_EQ(4, n);
    EXPECT_EQ(3, d);
    gl_present_normalise_aspect(16, 9, &n, &d);
    EXPECT_EQ(16, n);
    EXPECT_EQ(9, d);
    EXPECT_EQ(3, gl_present_fmv_filter_or_keep(3));
    EXPECT_EQ(-1, gl_present_fmv_filter_or_keep(4));
    EXPECT_EQ(-1, gl_present_fmv_filter_or_keep(-1));
    // An unknown mode falls back to 0 and not to the nearest valid one: 3 does not become 2.
    for (int m : {-1, 0, 3, 99}) EXPECT_EQ(0, gl_settings_dither_mode(m)) << m;
    EXPECT_EQ(1, gl_settings_dither_mode(1));
    EXPECT_EQ(2, gl_settings_dither_mode(2));
    EXPECT_EQ(240, gl_present_burst_frames(500));
    EXPECT_EQ(0, gl_present_burst_frames(-3));
    EXPECT_EQ(12, gl_present_burst_frames(12));
}

// The members wrapped in braces parse as JSON at every buffer size.
TEST(GlPresentSwapTiming, EveryLengthEndsAsValidJson)
{
    uint64_t gaps[64];
    // The values grow in length from one entry to the next, so the buffer sizes below cut the text
    // at many different places in a number.
    for (int i = 0; i < 64; ++i) gaps[i] = (uint64_t)i * 1000003u;
    char full[2048];
    const size_t n = gl_present_swap_timing_json(full, sizeof full, 1, gaps);
    ASSERT_GT(n, 0u);
    nlohmann::json j = nlohmann::json::parse("{" + std::string(full) + "}");
    EXPECT_EQ(1, j["measured"]);
    EXPECT_EQ(64u, j["gap_ms"].size());
    EXPECT_FALSE(j.contains("truncated"));
    // n leaves out the terminator, so size n is one byte short and must be truncated, while n + 1
    // is the exact fit.
    for (size_t size = 1; size <= n + 1; ++size) {
        char buf[2048];
        const size_t m = gl_present_swap_timing_json(buf, size, 1, gaps);
        ASSERT_LT(m, size);
        ASSERT_EQ(m, strlen(buf));
        // Length 0 means that not even a shortened text fitted. There is then no truncated member
        // to look for.
        if (m == 0) continue;
        nlohmann::json k;
        ASSERT_NO_THROW(k = nlohmann::json::parse("{" + std::string(buf) + "}")) << size << ": " << buf;
        if (size <= n) {
            EXPECT_EQ(1, k["truncated"]) << size;
            // Room is made by leaving out whole gap entries, so a reader can still use those that
            // remain.
            EXPECT_LT(k["gap_ms"].size(), 64u);
        }
    }
}

} // namespace
