// Seam expansion of depth-tested PGXP triangles and the depth codes: the
// arithmetic alone, no driver.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "gpu/gl_pgxp.h"
#include "support/switches.h"

namespace {

// The new corners rebuilt from the old ones by their weights.
void expect_weights_reproduce(const float* ox, const float* oy, const float* nx, const float* ny, const float* w)
{
    for (int k = 0; k < 3; k++) {
        // Row k of w weighs the three old corners for new corner k. The weights must sum to 1, or
        // the rebuilt point would depend on where the triangle lies relative to the origin.
        const float* l = w + 3 * k;
        EXPECT_NEAR(l[0] + l[1] + l[2], 1.0f, 1e-4f) << "corner " << k;
        EXPECT_NEAR(l[0] * ox[0] + l[1] * ox[1] + l[2] * ox[2], nx[k], 1e-3f);
        EXPECT_NEAR(l[0] * oy[0] + l[1] * oy[1] + l[2] * oy[2], ny[k], 1e-3f);
    }
}

TEST(GlSeam, WidthByModeAndScale)
{
    // A null px leaves the switch unset. At scale 1 both nonzero modes give no width. With the
    // switch at "2" and scale 4 the result is 2 / 4 = 0.5, and a negative switch value gives 0.
    struct Case {
        int mode, scale;
        const char* px;
        float want;
    } cases[] = {
        {2, 1, nullptr, 0.0f}, {1, 1, nullptr, 0.0f}, {2, 4, nullptr, 0.5f}, {1, 4, "2", 0.5f},
        {1, 4, "-1", 0.0f},    {1, 2, nullptr, 0.5f}, {0, 4, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        psxtest::set_switch("PSX_PGXP_SEAM_PX", c.px);
        gl_pgxp_reset();
        gl_renderer_set_pgxp_seam(c.mode);
        EXPECT_FLOAT_EQ(pgxp_seam_width(c.scale), c.want) << c.mode << " " << c.scale << " " << (c.px ? c.px : "-");
    }
    // The switch and the mode outlive this test, so both are put back for the tests after it.
    psxtest::set_switch("PSX_PGXP_SEAM_PX", nullptr);
    gl_renderer_set_pgxp_seam(0);
    gl_pgxp_reset();
}

TEST(GlSeam, CornersMoveAlongTheirMitersWithWeightsThatSumToOne)
{
    // a right isosceles triangle, each winding
    for (int flip = 0; flip < 2; flip++) {
        float xs[3] = {10, 30, 10}, ys[3] = {10, 10, 30};
        // Swapping corners 1 and 2 reverses the winding but keeps the right angle at index 0, so
        // the corner checks below hold for both passes.
        if (flip) std::swap(xs[1], xs[2]), std::swap(ys[1], ys[2]);
        // seam_expand writes the new corners over xs and ys, so the old ones are copied first.
        const float ox[3] = {xs[0], xs[1], xs[2]}, oy[3] = {ys[0], ys[1], ys[2]};
        float w[9];
        ASSERT_EQ(seam_expand(xs, ys, 0.5f, w), 1);
        // the right-angle corner moves out by 0.5 on both axes
        EXPECT_NEAR(xs[0], 9.5f, 1e-4f);
        EXPECT_NEAR(ys[0], 9.5f, 1e-4f);
        // every edge moved out by exactly the width
        for (int i = 0; i < 3; i++) {
            const int j = (i + 1) % 3;
            const float dx = ox[j] - ox[i], dy = oy[j] - oy[i], len = sqrtf(dx * dx + dy * dy);
            // The cross product of the corner's move with the edge, divided by the edge length, is
            // the distance from the old edge line. For corner 0 the move is (-0.5, -0.5) and the
            // edge (20, 0): 10 / 20 = 0.5. The absolute value makes it independent of winding.
            const float d = fabsf((xs[i] - ox[i]) * dy - (ys[i] - oy[i]) * dx) / len;
            EXPECT_NEAR(d, 0.5f, 1e-3f) << "edge " << i;
        }
        expect_weights_reproduce(ox, oy, xs, ys, w);
    }
}

TEST(GlSeam, ASharpCornerMovesAtMostTwiceTheWidth)
{
    // a 5-degree corner at the origin
    const float a = 5.0f * 3.14159265f / 180.0f;
    // Without a cap, this corner would travel 0.5 / sin(2.5 degrees), about 11.5, along its miter.
    // The cap is 2 * 0.5 = 1.
    float xs[3] = {0, 100, 100 * cosf(a)}, ys[3] = {0, 0, 100 * sinf(a)};
    const float ox[3] = {xs[0], xs[1], xs[2]}, oy[3] = {ys[0], ys[1], ys[2]};
    float w[9];
    ASSERT_EQ(seam_expand(xs, ys, 0.5f, w), 1);
    // The corner started at the origin, so its new distance from there is how far it moved.
    const float moved = sqrtf(xs[0] * xs[0] + ys[0] * ys[0]);
    EXPECT_LE(moved, 1.0f + 1e-4f);
    EXPECT_GT(moved, 0.9f) << "capped, not left in place";
    expect_weights_reproduce(ox, oy, xs, ys, w);
}

TEST(GlSeam, DegenerateTrianglesAreLeftAlone)
{
    // A refused triangle must not be counted either, so the counter is compared at the end.
    const uint64_t before = g_glpx.seam_tris;
    float w[9];
    float xs[3] = {5, 5, 40}, ys[3] = {7, 7, 9}; // two equal corners
    EXPECT_EQ(seam_expand(xs, ys, 0.5f, w), 0);
    float lx[3] = {0, 10, 20}, ly[3] = {0, 10, 20}; // a line
    EXPECT_EQ(seam_expand(lx, ly, 0.5f, w), 0);
    // This triangle is sound; here the zero width is the reason for the refusal.
    float ok[3] = {0, 10, 0}, oky[3] = {0, 0, 10};
    EXPECT_EQ(seam_expand(ok, oky, 0.0f, w), 0);
    EXPECT_EQ(g_glpx.seam_tris, before);
    EXPECT_EQ(xs[0], 5.0f);
}

TEST(GlSeam, DepthsFollowOneOverZAndStayInRange)
{
    float xs[3] = {0, 40, 0}, ys[3] = {0, 0, 40};
    float w[9];
    ASSERT_EQ(seam_expand(xs, ys, 2.0f, w), 1);
    float z[3] = {100, 200, 400};
    // seam_sz replaces z in place, so the expected values need their own copy of the input.
    const float in[3] = {100, 200, 400};
    seam_sz(w, z);
    for (int k = 0; k < 3; k++) {
        // 1/z, unlike z, is linear across the screen, so the weights apply to the reciprocals and
        // the sum is inverted.
        const float s = w[3 * k] / in[0] + w[3 * k + 1] / in[1] + w[3 * k + 2] / in[2];
        EXPECT_NEAR(z[k], 1.0f / s, 1e-2f);
        EXPECT_GE(z[k], 1.0f);
        EXPECT_LE(z[k], 65535.0f);
    }
    // a corner pushed to where 1/z nearly reaches 0 clamps to the top
    float w_far[9] = {-0.999f, 1.999f, 0.0f, 0, 1, 0, 0, 0, 1};
    // Corner 0 gets -0.999 / 100 + 1.999 / 200 = 0.000005, a depth of 200000, which is cut to
    // 65535.
    float zf[3] = {100, 200, 400};
    seam_sz(w_far, zf);
    EXPECT_FLOAT_EQ(zf[0], 65535.0f);
    // The third depth has weight 0 for corner 0, so it changes that corner's result through the
    // limit alone.
    float zb[3] = {100, 200, 70000};
    seam_sz(w_far, zb);
    EXPECT_GT(zb[0], 65535.0f) << "a depth above 65535 lifts the clamp";
}

TEST(GlSeam, ColoursFollowTheWeights)
{
    float w[9] = {0.5f, 0.25f, 0.25f, 0, 1, 0, 0, 0, 1};
    float v[18] = {};
    const float c[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Each vertex takes 6 floats with its colour at offset 2. The colours form an identity matrix,
    // so corner 0's new colour reads back as its weights.
    for (int i = 0; i < 3; i++) memcpy(v + i * 6 + 2, c[i], sizeof c[i]);
    seam_attr(w, v + 2, 6, nullptr);
    EXPECT_FLOAT_EQ(v[2], 0.5f);
    EXPECT_FLOAT_EQ(v[3], 0.25f);
    EXPECT_FLOAT_EQ(v[4], 0.25f);
    // perspective weights pull toward the near vertex
    for (int i = 0; i < 3; i++) memcpy(v + i * 6 + 2, c[i], sizeof c[i]);
    const float q[3] = {1.0f, 3.0f, 1.0f};
    // The weights become 0.5 * 1, 0.25 * 3 and 0.25 * 1, with sum 1.5. Green is then 0.75 / 1.5 =
    // 0.5 instead of 0.25.
    seam_attr(w, v + 2, 6, q);
    EXPECT_NEAR(v[3], 0.75f / 1.5f, 1e-6f);
}

TEST(GlDepthCode, CodesKeepMaskDitherAndDepth)
{
    // untextured: 2 (sz + 65536 cp) + mask + 262144 dither
    EXPECT_FLOAT_EQ(pgxp_geo_alpha(0.0f, 0, 1, 0, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(pgxp_geo_alpha(2000.0f, 0, 1, 0, 1.0f), 4001.0f);
    // This is 135072 + 262144 = 397216, still below 2^24, so a float holds it exactly. The last
    // argument is the flag part already summed: mask + 262144 dither.
    EXPECT_FLOAT_EQ(pgxp_geo_alpha(2000.0f, 1, 0, 1, 262144.0f), 2.0f * (2000 + 65536) + 262144.0f);
    // far form: negative, below -1.5, the low bits the flags
    const float f = pgxp_geo_alpha(70000.0f, 1, 1, 1, 262145.0f);
    ASSERT_LT(f, -1.5f);
    uint32_t bits;
    // Negating clears the sign bit, which leaves the plain bit pattern of a positive float to
    // split into flags and depth.
    const float nf = -f;
    memcpy(&bits, &nf, 4);
    EXPECT_EQ(bits & 7u, 7u);
    const uint32_t depth_bits = bits & ~7u;
    float sz;
    memcpy(&sz, &depth_bits, 4);
    // The stored depth is offset by 2. Near 70002 floats are 1/128 apart, so giving up the low
    // three bits costs at most 7/128, about 0.055, within the tolerance.
    EXPECT_NEAR(sz - 2.0f, 70000.0f, 0.1f);
    // textured: -(sz + 65536 cp); far form positive
    EXPECT_FLOAT_EQ(pgxp_tex_alpha(0.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(pgxp_tex_alpha(3000.0f, 1), -(3000.0f + 65536.0f));
    EXPECT_GT(pgxp_tex_alpha(70000.0f, 0), 1.5f);
}

} // namespace
