// NCLIP: native areas and their MAC0 flags, the precise records and the
// culling-branch questions built on them, the projective sign, and the
// statistics tables.
#include <limits>
#include <vector>

#include "devices/gte/gte_state.h"
#include "gte_test_support.h"
#include "psx_memory.h"

namespace {

using namespace gtetest;

// The area is x0*y1 + x1*y2 + x2*y0 - x0*y2 - x1*y0 - x2*y1, so swapping two vertices flips its
// sign. In the overflow cases both edges are 0xFFFF long: the product 0xFFFE0001 exceeds the
// signed range, so MAC0 keeps its low 32 bits and the positive overflow flag is raised. The
// swapped triangle gives the negated value, 0x0001FFFF in 32 bits, with the negative flag.
TEST_F(GteTest, NclipNativeArea) {
    const struct { uint32_t a, b, c, mac0, flag; } cases[] = {
        {xy(0, 0), xy(0x3FF, 0), xy(0, 0x3FF), 0xFF801u, 0},
        {xy(0, 0), xy(0, 0x3FF), xy(0x3FF, 0), (uint32_t)-0xFF801, 0},
        {xy(-0x400, -0x400), xy(0x3FF, -0x400), xy(-0x400, 0x3FF), 0x3FF001u, 0},
        {xy(10, 10), xy(20, 20), xy(30, 30), 0, 0},
        // full 16-bit values written by moves can overflow MAC0
        {xy(-0x8000, -0x8000), xy(0x7FFF, -0x8000), xy(-0x8000, 0x7FFF), 0xFFFE0001u, 0x80010000u},
        {xy(-0x8000, -0x8000), xy(-0x8000, 0x7FFF), xy(0x7FFF, -0x8000), 0x0001FFFFu, 0x80008000u},
    };
    for (const auto& c : cases) {
        data(SXY0, c.a);
        data(SXY1, c.b);
        data(SXY2, c.c);
        // FLAG starts full of stale bits, so the exact comparison below also proves that the
        // command clears it first.
        ctrl(FLAG, 0x7FFFF000u);
        run(cmd(NCLIP));
        EXPECT_EQ(data(MAC0), c.mac0) << std::hex << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(ctrl(FLAG), c.flag);
    }
}

// Products of two 16.16 values carry 32 fraction bits, so one native unit is 2^32. The result is
// rounded to nearest with halves away from zero (-1.5 gives -2), but a non-zero area never becomes
// 0: an area of 1 still returns 1, so the sign survives. Both extremes clamp to the same
// magnitude, 0x7FFFFFFF.
TEST(GteNclipPrecise, AreaInNativeUnits) {
    using KelvaniteV4::GTE::gte_nclip_precise_mac0;
    const int64_t k32 = int64_t(1) << 32;
    const struct { int64_t area; int32_t mac0; } cases[] = {
        {-k32 - k32 / 2, -2}, {1, 1}, {-1, -1}, {k32, 1}, {k32 + k32 / 2 - 1, 1}, {k32 + k32 / 2, 2},
        {std::numeric_limits<int64_t>::max(), 0x7FFFFFFF}, {std::numeric_limits<int64_t>::min(), -0x7FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(gte_nclip_precise_mac0(c.area), c.mac0) << c.area;
}

// Precise positions served by a test precision row, by FIFO entry.
int32_t s_px[3], s_py[3];
uint32_t s_tag[3];
int precise_on() { return 1; }
// With `check` set, the position is served only if the native word equals the recorded tag;
// otherwise 0 is returned and the outputs stay untouched. Tests make a vertex lose its precise
// data by changing its tag.
int get_sxy(uint32_t n, uint32_t native, int check, int32_t* x, int32_t* y) {
    if (n > 2 || (check && native != s_tag[n])) return 0;
    *x = s_px[n];
    *y = s_py[n];
    return 1;
}
float s_proj[3][4];
int get_projection(uint32_t n, uint32_t, float out[4]) {
    if (n > 2) return 0;
    for (int i = 0; i < 4; ++i) out[i] = s_proj[n][i];
    return 1;
}

// Serves precise positions and projections from the arrays above. H and the three depths are all
// 0x100, which keeps every vertex beyond H/2, so precise data is accepted until a test lowers a
// depth. The store address set here is the key under which the function statistics count each
// NCLIP.
class GteNclip : public GteTest {
protected:
    void SetUp() override {
        GteTest::SetUp();
        ws = *gte_widescreen_row_neutral();
        ws.precise_nclip_enabled = precise_on;
        pg = *gte_precision_row_neutral();
        pg.get_gte_sxy_checked = get_sxy;
        pg.get_gte_projection = get_projection;
        gte_widescreen_row_set(&ws);
        gte_precision_row_set(&pg);
        ctrl(H, 0x100);
        for (uint32_t r : {SZ1, SZ2, SZ3}) data(r, 0x100);
        g_debug_last_store_pc = 0x80011110u;
    }
    // Native screen points and their precise 16.16 positions (fractions
    // in 1/65536 added to x).
    void triangle(const int32_t sx[3], const int32_t sy[3], const int32_t frac_x[3], const int32_t px[3] = nullptr) {
        for (int i = 0; i < 3; ++i) {
            s_tag[i] = xy(sx[i], sy[i]);
            s_px[i] = ((px ? px[i] : sx[i]) << 16) + frac_x[i];
            s_py[i] = sy[i] << 16;
            data(SXY0 + i, s_tag[i]);
        }
        run(cmd(NCLIP));
    }
    GteWidescreenRow ws;
    GtePrecisionRow pg;
};

// Returns a zeroed row if the site was never counted.
GteNclipSiteRow site_row(uint32_t site) {
    GteNclipSiteRow rows[256];
    const int32_t n = gte_nclip_site_stats(rows, 256);
    for (int32_t i = 0; i < n; ++i)
        if (rows[i].site == site) return rows[i];
    return {};
}

TEST_F(GteNclip, ZeroAreaResolvedByThePreciseSign) {
    // Natively the points are collinear. Half a pixel added to x1 makes the precise area 10.5 * 20
    // - 20 * 10 = 10, so the sign is positive although MAC0 stays 0.
    const int32_t sx[3] = {10, 20, 30}, sy[3] = {10, 20, 30}, frac[3] = {0, 0x8000, 0};
    triangle(sx, sy, frac);
    EXPECT_EQ(sdata(MAC0), 0);
    EXPECT_EQ(gte_nclip_zero_positive(0, 0x100), 1);
    EXPECT_EQ(gte_nclip_exact_sign(0, 0x200), 1);
    EXPECT_EQ(gte_nclip_exact_sign(5, 0x200), 1) << "another native value is not this NCLIP's";
    const GteNclipSiteRow a = site_row(0x100), b = site_row(0x200);
    EXPECT_EQ(a.total, 1u);
    EXPECT_EQ(a.changed, 1u);
    // Both questions at this site count. The first changed the native answer; the second passed 5,
    // which is not the MAC0 of this NCLIP, so it fell back to the sign of 5 and counts as
    // unresolved.
    EXPECT_EQ(b.total, 2u);
    EXPECT_EQ(b.changed, 1u);
    EXPECT_EQ(b.unresolved, 1u);

    data(IR0, 0); // any move forgets the zero-safe verdict
    EXPECT_EQ(gte_nclip_zero_positive(0, 0x100), 0);
    EXPECT_EQ(site_row(0x100).unresolved, 1u);

    // a negative precise area is resolved but not positive
    const int32_t neg[3] = {0, 0, 0x8000};
    // With the half pixel on x2 instead, the area is 10 * 20 - 20.5 * 10 = -5.
    triangle(sx, sy, neg);
    EXPECT_EQ(gte_nclip_zero_positive(0, 0x300), 0);
    EXPECT_EQ(site_row(0x300).unresolved, 0u);
    EXPECT_EQ(gte_nclip_exact_sign(0, 0x300), -1);

    // too near the camera (SZ below H/2): no verdict
    data(SZ2, 0x7F);
    triangle(sx, sy, frac);
    EXPECT_EQ(gte_nclip_zero_positive(0, 0x400), 0);
    EXPECT_EQ(site_row(0x400).unresolved, 1u);

    // far enough for the precise data but the divide overflows: no verdict
    data(SZ2, 0x80);
    // 0x80 is exactly H/2, so it passes the nearness limit, but the divide needs H below twice the
    // depth and 0x100 is not below 0x100.
    triangle(sx, sy, frac);
    EXPECT_EQ(gte_nclip_zero_positive(0, 0x450), 0);
    EXPECT_EQ(site_row(0x450).unresolved, 1u);

    gte_nclip_exact_set_enabled(0);
    // The depth goes back to a good value, so the zero answers below can come only from the switch
    // being off.
    data(SZ2, 0x100);
    triangle(sx, sy, frac);
    EXPECT_EQ(gte_nclip_exact_enabled(), 0);
    EXPECT_EQ(gte_nclip_zero_positive(0, 0x500), 0);
    EXPECT_EQ(gte_nclip_exact_sign(0, 0x500), 0);
}

TEST_F(GteNclip, QuestionsWithoutPreciseData) {
    gte_widescreen_row_reset();
    const int32_t sx[3] = {0, 10, 0}, sy[3] = {0, 0, 10}, frac[3] = {0, 0, 0};
    triangle(sx, sy, frac);
    EXPECT_EQ(gte_nclip_exact_sign(-3, 0x700), -1);
    EXPECT_EQ(site_row(0x700).unresolved, 1u);
    // The 9 is a marker that shows the output is left alone when there is no answer.
    int32_t sign = 9;
    EXPECT_EQ(gte_nclip_native_wide_sign(100, &sign), 0);
    EXPECT_EQ(sign, 9);
    uint64_t hits = 1, fallbacks = 1, dis = 1;
    gte_nclip_precise_stats(&hits, &fallbacks, &dis);
    // precise NCLIP not wanted: neither a hit nor a fallback is counted
    uint64_t hits2, fallbacks2;
    triangle(sx, sy, frac);
    // The last output is optional and may be null.
    gte_nclip_precise_stats(&hits2, &fallbacks2, nullptr);
    EXPECT_EQ(hits2, hits);
    EXPECT_EQ(fallbacks2, fallbacks);
}

TEST_F(GteNclip, WidenedEdgeSignAndStatistics) {
    uint64_t hits0, fallbacks0, dis0;
    // The totals are read first and only differences are compared, so counts from earlier NCLIPs
    // do not matter.
    gte_nclip_precise_stats(&hits0, &fallbacks0, &dis0);
    // vertex 1 really lies beyond the right edge; the precise area disagrees
    const int32_t sx[3] = {0, 0x3FF, 0}, sy[3] = {0, 0, 0x100}, frac[3] = {0, 0, 0};
    const int32_t px[3] = {0, 0x500, 0};
    triangle(sx, sy, frac, px);
    const int32_t native = sdata(MAC0);
    // The native area uses the clamped x of 0x3FF, while the precise record has vertex 1 at 0x500.
    EXPECT_EQ(native, 0x3FF * 0x100);
    int32_t sign = 0;
    ASSERT_EQ(gte_nclip_native_wide_sign(native, &sign), 1);
    EXPECT_EQ(sign, 1);
    // A value other than the recorded MAC0 gets no answer, since the record belongs to one
    // particular result.
    EXPECT_EQ(gte_nclip_native_wide_sign(native + 1, &sign), 0);

    // the next NCLIP makes it the previous record
    const int32_t sx2[3] = {0, 10, 0}, sy2[3] = {0, 0, 10};
    const int32_t frac0[3] = {0, 0, 0}, flip[3] = {0, -5, 0}; // precise x1 = -5: the area turns negative
    triangle(sx2, sy2, frac0, flip);
    EXPECT_EQ(gte_nclip_native_wide_sign(sdata(MAC0), &sign), 0) << "inside the screen";
    ASSERT_EQ(gte_nclip_native_wide_previous_sign(native, &sign), 1);
    EXPECT_EQ(sign, 1);

    uint64_t hits, fallbacks, dis;
    gte_nclip_precise_stats(&hits, &fallbacks, &dis);
    // Both triangles had precise data, so both are hits. Only the second disagrees in sign, with a
    // precise -5 * 10 = -50 against a native 100, and only the first has a vertex at the screen
    // limit.
    EXPECT_EQ(hits - hits0, 2u);
    EXPECT_EQ(fallbacks - fallbacks0, 0u);
    EXPECT_EQ(dis - dis0, 1u);
    GteNclipFuncRow rows[4];
    ASSERT_EQ(gte_nclip_func_stats(rows, 4), 1);
    EXPECT_EQ(rows[0].key, 0x80011110u);
    EXPECT_EQ(rows[0].total, 2u);
    EXPECT_EQ(rows[0].disagreements, 1u);
    EXPECT_EQ(rows[0].saturated, 1u);

    // a vertex without precise data: a fallback, and the key 0 counts as 1
    g_debug_last_store_pc = 0;
    // The tag no longer matches the native word, so the checked lookup fails for vertex 2. NCLIP
    // is run directly here because `triangle` would restore the tag.
    s_tag[2] = 0xDEAD;
    data(SXY2, xy(0, 10));
    run(cmd(NCLIP));
    gte_nclip_precise_stats(&hits, &fallbacks, nullptr);
    EXPECT_EQ(fallbacks - fallbacks0, 1u);
    triangle(sx2, sy2, frac);
    ASSERT_EQ(gte_nclip_func_stats(rows, 4), 2);
    // Either row may hold the new key, as the order of the rows is not assumed.
    EXPECT_TRUE(rows[0].key == 1u || rows[1].key == 1u);
    EXPECT_EQ(gte_nclip_func_stats(rows, 0), 0);
    gte_nclip_stats_reset();
    EXPECT_EQ(gte_nclip_func_stats(rows, 4), 0);
    GteNclipSiteRow sites[4];
    EXPECT_EQ(gte_nclip_site_stats(sites, 4), 0);
}

int projective_on() { return 1; }

TEST_F(GteNclip, ProjectiveSignOverridesTheNativeSign) {
    static const GteRenderRow render = {projective_on};
    gte_render_row_set(&render);
    GteRenderPose pose{};
    pose.struct_size = sizeof pose;
    pose.projective = 1;
    gte_render_pose_set(&pose);
    const float p[3][4] = {{0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}};
    memcpy(s_proj, p, sizeof p);
    // The native points wind to -100 (x1*y2 - x2*y1 = 0 - 10 * 10), and the precise positions
    // agree with them. The projection records wind the other way, so the 1 in MAC0 can come only
    // from them.
    const int32_t sx[3] = {0, 0, 10}, sy[3] = {0, 10, 0}, frac[3] = {0, 0, 0};
    triangle(sx, sy, frac);
    EXPECT_EQ(sdata(MAC0), 1) << "native -100, projective records say front-facing";
    pose.projective = 0;
    // The render row stays installed; clearing the pose's flag alone is enough to bring the native
    // area back.
    gte_render_pose_set(&pose);
    triangle(sx, sy, frac);
    EXPECT_EQ(sdata(MAC0), -100);
}

TEST_F(GteTest, FullStatisticsTablesDropNewKeys) {
    // No NCLIP has run here; asking at a new site is enough to create its row. The 257 distinct
    // sites are one more than the table holds, and the buffer of 300 makes sure that the count of
    // 256 is the table's limit and not the buffer's.
    for (uint32_t site = 1; site <= 257; ++site) gte_nclip_exact_sign(1, site);
    std::vector<GteNclipSiteRow> rows(300);
    ASSERT_EQ(gte_nclip_site_stats(rows.data(), 300), 256);
    bool has_last = false;
    for (const GteNclipSiteRow& r : rows) has_last |= r.site == 257;
    EXPECT_FALSE(has_last);
    gte_nclip_exact_sign(1, 5);
    gte_nclip_site_stats(rows.data(), 300);
    for (int i = 0; i < 256; ++i)
        if (rows[i].site == 5) EXPECT_EQ(rows[i].total, 2u) << "known keys still count";
}

}  // namespace
