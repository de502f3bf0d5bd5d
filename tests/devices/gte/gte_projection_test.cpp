// RTPS/RTPT: the reciprocal table and divide, depth and screen saturation,
// the depth cue, RTPT against three RTPS, and the host hooks around the
// transform (field-of-view scale, widescreen squash and expansion, dome
// call sites and probe, render pose, projection hook, post-effects capture,
// the notes to the widescreen and precision layers).
#include <stdio.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devices/gte/gte_state.h"
#include "gte_test_support.h"
#include "support/fresh_process.h"

namespace {

using namespace gtetest;

// Runs projection commands on the inherited CPU state and compares the screen, depth, depth-cue
// and flag registers with worked numbers. camera sets the transform, vertex loads a point, run
// executes the command, and sx, sy or data read the result; project_x joins the steps after camera
// for a point with Y = 0. The tests of host hooks first install a callback table, a pose or a
// setting, then project again to see its effect. Those settings live outside the CPU state, so
// they stay in force within a test until replaced or reset.
class GteProjection : public GteTest {
protected:
    // Identity rotation, no translation; DQA = 1 and DQB = 0 make MAC0 the
    // quotient H / SZ3 in 16.16.
    void camera(uint32_t h, int32_t ofx = 0, int32_t ofy = 0) {
        // 0x1000 is 1.0 in the matrix's 4.12 format. The translation registers are not written
        // here, so a TRX or TRZ set earlier in a test survives another call.
        diagonal(RT11RT12, 0x1000);
        ctrl(H, h);
        ctrl(OFX, (uint32_t)ofx);
        ctrl(OFY, (uint32_t)ofy);
        ctrl(DQA, 1);
        ctrl(DQB, 0);
    }
    int32_t sx(uint32_t r = SXY2) { return (int16_t)(data(r) & 0xFFFF); }
    int32_t sy(uint32_t r = SXY2) { return (int16_t)(data(r) >> 16); }
    // Projects (x, y, z) with RTPS and returns SX2.
    int32_t project_x(int16_t x, int16_t z, uint32_t ra = 0) {
        // RTPS pushes its result to SXY2, which sx reads by default. gpr[31] is the MIPS return
        // address, by which the call-site tests tell callers apart.
        vertex(0, x, 0, z);
        cpu.gpr[31] = ra;
        run(cmd(RTPS));
        return sx();
    }
};

TEST_F(GteProjection, ReciprocalTableIsTheConsoles) {
    const uint8_t* t = KelvaniteV4::GTE::gte_unr_table();
    const uint8_t first[16] = {0xFF, 0xFD, 0xFB, 0xF9, 0xF7, 0xF5, 0xF3, 0xF1,
                               0xEF, 0xEE, 0xEC, 0xEA, 0xE8, 0xE6, 0xE4, 0xE3};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], first[i]) << i;
    // The last index read is 248 + 8 = 256, so the table must hold 257 entries, one more than an
    // 8-bit index reaches.
    const uint8_t last[9] = {3, 3, 2, 2, 1, 1, 0, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t[248 + i], last[i]) << 248 + i;
}

// The console's divide is an approximation: two Newton-Raphson steps from
// the table stay within 3 of the rounded quotient.
constexpr double kDivideError = 3.0;

TEST_F(GteProjection, DivideStaysCloseToTheExactQuotient) {
    using namespace KelvaniteV4::GTE;
    std::mt19937 rng(11);
    GTEState s{};
    for (int i = 0; i < 200000; ++i) {
        // sz covers 1 to 0xFFFF and h stays below 2 * sz, so the quotient is under 2.0 and the
        // overflow flag must stay clear. The fixed seed repeats the same pairs on each run.
        const uint32_t sz = 1 + rng() % 0xFFFF, h = rng() % std::min<uint32_t>(0x10000, 2 * sz);
        s.flag = 0;
        const uint32_t q = gte_divide(s, h, sz);
        // Dividing twice the scaled value, adding 1 and halving rounds to the nearest 16.16
        // quotient: for 2/3, 0x40000 / 3 = 87381, and 87382 / 2 = 43691 = 0xAAAB. The 64-bit cast
        // is needed because h * 0x20000 can exceed 32 bits.
        const uint64_t exact = ((uint64_t)h * 0x20000 / sz + 1) / 2;
        ASSERT_LE(std::llabs((long long)q - (long long)std::min<uint64_t>(exact, 0x1FFFF)), kDivideError)
            << h << "/" << sz;
        ASSERT_EQ(s.flag, 0u);
    }
    // Overflow begins at h = 2 * sz: 0x4000/0x2000 saturates to 0x1FFFF and sets bit 17, as do the
    // rows with a zero divisor, while 0xFFFF/0x8000 is just below and gives 0x1FFFE without a
    // flag.
    const struct { uint32_t h, sz, q, flag; } edges[] = {
        {0x1000, 0x1000, 0x10000, 0}, {1, 1, 0x10000, 0},           {0, 5, 0, 0},
        {0x4000, 0x2000, 0x1FFFF, 1u << 17}, {0x1234, 0, 0x1FFFF, 1u << 17}, {0, 0, 0x1FFFF, 1u << 17},
        {0xFFFF, 0x8000, 0x1FFFE, 0},
        // where the console's rounding differs from exact division (values of
        // the documented algorithm, worked separately)
        {18731, 9631, 0x1F1E1, 0}, {1991, 1023, 0x1F23A, 0}, {0x1234, 0x5678, 0x35E5, 0},
        {0xFFFF, 0x8001, 0x1FFFA, 0}, {300, 0x3FC1, 0x4B5, 0}, {2, 3, 0xAAAB, 0}, {0x100, 0x81, 0x1FC08, 0},
        // divisors half-way between two table entries
        {0x8000, 0x80C0, 0xFE82, 0}, {0xFFFF, 0x80C0, 0x1FD02, 0}, {0x7000, 0x40E0, 0x1B9F5, 0},
    };
    for (const auto& e : edges) {
        s.flag = 0;
        EXPECT_EQ(gte_divide(s, e.h, e.sz), e.q) << e.h << "/" << e.sz;
        EXPECT_EQ(s.flag, e.flag);
    }
}

TEST_F(GteProjection, ProjectsOntoTheScreen) {
    // H / SZ3 is 0x200 / 0x400 = 0.5, or 0x8000 in 16.16, so X lands 50 right of 160 and Y 25
    // above 120. IR0 is the same quotient shifted right by 12: 0x8000 >> 12 = 8.
    camera(0x200, 160 << 16, 120 << 16);
    vertex(0, 100, -50, 0x400);
    run(cmd(RTPS));
    EXPECT_EQ(sx(), 160 + 50);
    EXPECT_EQ(sy(), 120 - 25);
    EXPECT_EQ(data(SZ3), 0x400u);
    EXPECT_EQ(sdata(MAC1), 100);
    EXPECT_EQ(sdata(MAC2), -50);
    EXPECT_EQ(sdata(MAC3), 0x400);
    EXPECT_EQ(sdata(IR1), 100);
    EXPECT_EQ(data(MAC0), 0x8000u);
    EXPECT_EQ(data(IR0), 8u);
    EXPECT_EQ(ctrl(FLAG), 0u);
    EXPECT_EQ(data(SXYP), data(SXY2));

    // H is used unsigned although it reads back negative
    camera(0x8000);
    // The depth is chosen so that H = 0x8000 is still below 2 * 0x4001 = 0x8002; at 0x4000 the
    // divide would overflow.
    vertex(0, 0, 0, 0x4001);
    run(cmd(RTPS));
    EXPECT_EQ(ctrl(H), 0xFFFF8000u);
    EXPECT_NEAR((double)data(MAC0), 32768.0 * 65536.0 / 0x4001, kDivideError);
    EXPECT_EQ(ctrl(FLAG), 0u);
}

TEST_F(GteProjection, DepthAndIr3Saturation) {
    // sf = 0: IR3 clamps from MAC3, the flag follows the depth (in range here)
    camera(0x1000);
    // Unshifted, MAC3 is 0x1234 * 0x1000 = 0x1234000, far above IR3's limit of 0x7FFF. The depth
    // is that value shifted right by 12, 0x1234, so bit 22 stays clear although IR3 saturates.
    vertex(0, 0, 0, 0x1234);
    run(cmd(RTPS, false));
    EXPECT_EQ(data(MAC3), 0x1234000u);
    EXPECT_EQ(sdata(IR3), 0x7FFF);
    EXPECT_EQ(data(SZ3), 0x1234u);
    EXPECT_EQ(ctrl(FLAG) & (1u << 22), 0u);

    // sf = 1, depth 0x8000: IR3 flagged, SZ3 not
    camera(0x1000);
    // 0x7FFF + 1 = 0x8000 is one past the signed 16-bit range of IR3 but still fits the unsigned
    // 16 bits of SZ3.
    ctrl(TRZ, 1);
    vertex(0, 0, 0, 0x7FFF);
    run(cmd(RTPS));
    EXPECT_EQ(sdata(IR3), 0x7FFF);
    EXPECT_EQ(data(SZ3), 0x8000u);
    EXPECT_EQ(ctrl(FLAG), 0x00400000u) << "the IR3 flag stays out of the summary";

    // behind the camera: SZ3 0 with its flag, and the divide overflows
    camera(0x1000);
    // TRZ still holds 1 here, so the depth is -5 + 1 = -4. SZ3 clamps to 0, which then makes the
    // divide overflow: bits 18 and 17, with summary bit 31.
    vertex(0, 0, 0, -5);
    run(cmd(RTPS, true, true));
    EXPECT_EQ(data(SZ3), 0u);
    EXPECT_EQ(sdata(IR3), 0) << "lm clamps IR3 at 0 without a flag (the depth is in range)";
    EXPECT_EQ(data(MAC0), 0x1FFFFu);
    EXPECT_EQ(ctrl(FLAG), 0x80060000u);
}

TEST_F(GteProjection, ScreenSaturation) {
    // H and the depth are both 0x1000, so the quotient is 1.0 and a screen coordinate is the
    // offset plus the vertex coordinate, limited to -0x400..0x3FF. An OFX of 0x8000 is half a
    // pixel, which is cut off without a flag. In the last row the sums leave 32 bits, so the MAC0
    // overflow bits 16 and 15 join the screen bits 14 and 13.
    const struct {
        int16_t ir1, ir2;
        int32_t ofx, ofy;
        int32_t sx, sy;
        uint32_t flag;
    } cases[] = {
        {0x3FF, 0, 0x8000, 0, 0x3FF, 0, 0},
        {0x400, 0, 0, 0, 0x3FF, 0, 0x80004000u},
        {-0x400, 0, 0, 0, -0x400, 0, 0},
        {0, 0x400, 0, 0, 0, 0x3FF, 0x80002000u},
        {1, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0x3FF, -0x400, 0x8001E000u},
    };
    for (const auto& c : cases) {
        // Starts each row from the fixture's initial state, so registers from the previous row
        // cannot affect it.
        SetUp();
        camera(0x1000, c.ofx, c.ofy);
        vertex(0, c.ir1, c.ir2, 0x1000);
        run(cmd(RTPS));
        EXPECT_EQ(sx(), c.sx) << c.ir1 << "," << c.ir2;
        EXPECT_EQ(sy(), c.sy);
        EXPECT_EQ(ctrl(FLAG), c.flag);
    }
}

TEST_F(GteProjection, DepthCue) {
    // IR0 is (DQA * quotient + DQB) >> 12, limited to 0..0x1000. Fourth row: 0x10 * 0x10000 +
    // 0x10000 = 0x110000, giving 0x110. Bit 12 alone marks the clamp and leaves bit 31 clear; in
    // the last two rows the sum also leaves the 32-bit range, so bit 16 or 15 sets it.
    const struct {
        int16_t dqa;
        int32_t dqb;
        uint32_t h;
        uint32_t ir0, flag;
    } cases[] = {
        {0, 0x1000000, 0x1000, 0x1000, 0},
        {0, 0x1001000, 0x1000, 0x1000, 0x1000},
        {0, -1, 0x1000, 0, 0x1000},
        {0x10, 0x10000, 0x1000, 0x110, 0},
        {0x7FFF, 0x7FFFFFFF, 0x1FFF, 0x1000, 0x80011000u},
        {-0x8000, -0x7FFFFFFF - 1, 0x1FFF, 0, 0x80009000u},
    };
    for (const auto& c : cases) {
        SetUp();
        camera(c.h);
        ctrl(DQA, (uint32_t)(int32_t)c.dqa);
        ctrl(DQB, (uint32_t)c.dqb);
        vertex(0, 0, 0, 0x1000);
        run(cmd(RTPS));
        EXPECT_EQ(data(IR0), c.ir0) << c.dqa << " " << c.dqb;
        EXPECT_EQ(ctrl(FLAG), c.flag);
    }
}

TEST_F(GteProjection, RtptEqualsThreeRtps) {
    std::mt19937 rng(5);
    for (int round = 0; round < 500; ++round) {
        SetUp();
        int16_t m[9];
        for (int16_t& e : m) e = (int16_t)rng();
        matrix(RT11RT12, m);
        vec(TRX, (int32_t)(rng() % 0x20000) - 0x10000, (int32_t)(rng() % 0x20000) - 0x10000, (int32_t)(rng() % 0x8000));
        ctrl(H, rng() & 0xFFFF);
        ctrl(OFX, rng());
        ctrl(OFY, rng());
        ctrl(DQA, 0);
        // With DQA = 0 the cue is 0x800000 >> 12 = 0x800 whatever the depth, midway in IR0's
        // range, so repeating it for three RTPS adds no flag.
        ctrl(DQB, 0x800000); // a depth cue that never flags
        int16_t v[9];
        for (int16_t& c : v) c = (int16_t)rng();
        for (uint32_t n = 0; n < 3; ++n) vertex(n, v[3 * n], v[3 * n + 1], v[3 * n + 2]);
        // Three pushes move the old SZ3 down into SZ0, so a random value here shows whether both
        // paths shift the depth queue alike.
        data(SZ3, rng() & 0xFFFF);
        const bool sf = rng() & 1, lm = rng() & 1;
        const CPUState start = cpu;
        run(cmd(RTPT, sf, lm));
        const CPUState rtpt = cpu;
        // Rewinds to the registers RTPT started from, old queue contents included; otherwise the
        // RTPS runs would begin with RTPT's results.
        cpu = start;
        uint32_t flags = 0;
        for (uint32_t n = 0; n < 3; ++n) {
            // RTPS projects vertex 0, so each point is loaded there in turn. The flags are
            // gathered with OR because each command starts FLAG afresh, while one RTPT reports for
            // three points.
            vertex(0, v[3 * n], v[3 * n + 1], v[3 * n + 2]);
            run(cmd(RTPS, sf, lm));
            flags |= ctrl(FLAG);
        }
        for (uint32_t r : {SXY0, SXY1, SXY2, SXYP, SZ0, SZ1, SZ2, SZ3, IR0, IR1, IR2, IR3, MAC0, MAC1, MAC2, MAC3})
            ASSERT_EQ(rtpt.gte_data[r], cpu.gte_data[r]) << "round " << round << " register " << r;
        ASSERT_EQ(rtpt.gte_ctrl[FLAG], flags) << "round " << round;
    }
}

TEST_F(GteProjection, FieldOfViewScale) {
    camera(0x100);
    vertex(0, 0, 0, 0x100);
    gte_set_fov_scale(1000, 2000); // fov 2: H halved
    run(cmd(RTPS));
    EXPECT_EQ(data(MAC0), 0x8000u);
    EXPECT_EQ(ctrl(H), 0x100u) << "the register keeps its value";
    // A zero denominator counts as no scaling: 0x100 / 0x100 gives 1.0 again.
    gte_set_fov_scale(1, 0);
    run(cmd(RTPS));
    EXPECT_EQ(data(MAC0), 0x10000u);
    vertex(0, 0, 0, 0x7FFF);
    // H' becomes 0x100 * 255 = 0xFF00, above the signed 16-bit range. The depth of 0x7FFF keeps it
    // below 2 * 0x7FFF = 0xFFFE, so the divide does not overflow.
    gte_set_fov_scale(255, 1);
    run(cmd(RTPS));
    EXPECT_NEAR((double)data(MAC0), 0xFF00 * 65536.0 / 0x7FFF, kDivideError);
    gte_set_fov_scale(1, 1000); // H' is at least 1
    // 0x100 / 1000 truncates to 0 and is raised to 1, and 0x10000 / 0x7FFF is 2.
    run(cmd(RTPS));
    EXPECT_EQ(data(MAC0), 2u);
    ctrl(H, 0);
    run(cmd(RTPS));
    EXPECT_EQ(data(MAC0), 0u) << "but 0 stays 0";
}

int netplay_on() { return 1; }

TEST_F(GteProjection, FieldOfViewScaleIsIgnoredWhileNetplayRuns) {
    // Two commands must print one line, so a warning already printed by another test in the same
    // process would leave the capture empty. The quotient stays 0x100 / 0x100 = 1.0; with the
    // scale applied it would be 0x8000.
    EXPECT_IN_FRESH_PROCESS({
        static const GteNetplayRow row = {netplay_on};
        gte_netplay_row_set(&row);
        camera(0x100);
        vertex(0, 0, 0, 0x100);
        gte_set_fov_scale(1000, 2000);
        testing::internal::CaptureStderr();
        run(cmd(RTPS));
        run(cmd(RTPS));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(data(MAC0), 0x10000u);
        EXPECT_EQ(err, "kelvanite: fov_scale ignored while netplay is active\n");
        gte_netplay_row_reset();
    });
}

TEST_F(GteProjection, WidescreenSquash) {
    camera(0x1000);
    // X is multiplied by 4 * den / (3 * num): 16:9 gives 3/4 and 300, 21:9 gives 4/7 and 228 after
    // truncation. A ratio with a zero or negative part leaves X at 400.
    const struct { int32_t num, den, x; } aspects[] = {{16, 9, 300}, {21, 9, 228}, {4, 3, 400}, {0, 9, 400}, {16, -1, 400}};
    for (const auto& a : aspects) {
        gte_set_display_aspect(a.num, a.den);
        EXPECT_EQ(project_x(400, 0x1000), a.x) << a.num << ":" << a.den;
    }
}

int native_43() { return 1; }

TEST_F(GteProjection, ScenesPresentedAtFourThirdsAreNeitherSquashedNorExpanded) {
    // Copying the neutral table keeps the other callbacks filled in while one is replaced.
    GteWidescreenRow ws = *gte_widescreen_row_neutral();
    ws.present_native_43 = native_43;
    gte_widescreen_row_set(&ws);
    camera(0x1000);
    gte_set_display_aspect(16, 9);
    gte_ws_set_dome_expand(1, 16, 9);
    EXPECT_EQ(project_x(360, 0x1000), 360);
    gte_widescreen_row_reset();
    // With the neutral table back, the same settings squash X to 360 * 3/4 = 270.
    EXPECT_EQ(project_x(360, 0x1000), 270);
}

// The X scale the precision layer is handed (pgxp_project_precise).
int64_t s_seen_num, s_seen_den;
int precise_on() { return 1; }
int record_scale(int64_t, int64_t, int64_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t,
                 int64_t num, int64_t den, int32_t*, int32_t*) {
    // Records the ratio and answers 0 without writing the outputs, so the screen positions the
    // test checks come from the GTE's own projection.
    s_seen_num = num;
    s_seen_den = den;
    return 0;
}

TEST_F(GteProjection, DomeExpansionOfFarGeometry) {
    GtePrecisionRow row = *gte_precision_row_neutral();
    row.active = row.preserve_projection = precise_on;
    row.project_precise = record_scale;
    gte_precision_row_set(&row);
    camera(0x200);
    gte_ws_set_dome_expand(1, 16, 9);
    EXPECT_EQ(project_x(360, 0x200), 360) << "near geometry keeps its width";
    EXPECT_EQ(s_seen_num, 1);
    // 0x400 is 1024, past the limit of 900: H / SZ3 halves 360 to 180 and 4/3 widens that to 240.
    EXPECT_EQ(project_x(360, 0x400), 240) << "far geometry (SZ3 >= 900) is widened by 4/3";
    EXPECT_EQ(s_seen_num, 48) << "the factor is handed on as 48/36, not reduced";
    EXPECT_EQ(s_seen_den, 36);
    gte_ws_set_dome_expand(1, 4, 3);
    EXPECT_EQ(project_x(360, 0x400), 180) << "a 4:3 display has nothing to expand";
    int32_t mn, mx, n, far;
    gte_ws_get_sz_stats(&mn, &mx, &n, &far);
    EXPECT_EQ(n, 2) << "statistics count the projections that could expand";
    EXPECT_EQ(far, 1);

    // squash near geometry only, expand far geometry; statistics count both
    gte_set_display_aspect(16, 9);
    gte_ws_set_suppress(1);
    gte_ws_set_dome_expand(1, 16, 9);
    gte_ws_set_far_threshold(0x300);
    EXPECT_EQ(gte_ws_get_far_threshold(), 0x300);
    EXPECT_EQ(project_x(400, 0x200), 300) << "near: squashed by 3/4";
    EXPECT_EQ(s_seen_num, 3);
    EXPECT_EQ(s_seen_den, 4);
    EXPECT_EQ(project_x(360, 0x400), 240) << "far: expanded, not squashed";
    // 0x200 / 0x800 makes 360 into 90, and 4/3 widens it to 120.
    EXPECT_EQ(project_x(360, 0x800), 120);
    gte_ws_get_sz_stats(&mn, &mx, &n, &far);
    EXPECT_EQ(mn, 0x200);
    EXPECT_EQ(mx, 0x800);
    EXPECT_EQ(n, 3) << "a far projection is counted once";
    EXPECT_EQ(far, 2);
    // Reading the statistics clears them, so this second read returns zeros, and the read before
    // it covered just the projections since the one above.
    gte_ws_get_sz_stats(&mn, &mx, &n, &far);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(n, 0);
}

TEST_F(GteProjection, DomeCallSitesUseTheReturnAddressOfEachProjection) {
    std::vector<uint32_t> sites(40);
    for (uint32_t i = 0; i < 40; ++i) sites[i] = 0x80010000u + 8 * i;
    // At most 32 of the 40 offered sites are taken, and a negative count takes none; the return
    // value is the number taken.
    EXPECT_EQ(gte_ws_configure_dome_sites(sites.data(), 40), 32);
    EXPECT_EQ(gte_ws_configure_dome_sites(sites.data(), -5), 0);
    const uint32_t site = 0x80012340u;
    EXPECT_EQ(gte_ws_configure_dome_sites(&site, 1), 1);

    camera(0x1000);
    gte_set_display_aspect(16, 9);
    // A MIPS call returns 8 bytes past the jump, beyond its delay slot, so the site 0x80012340 is
    // recognised by the return address 0x80012348.
    EXPECT_EQ(project_x(400, 0x1000, 0x80012348u), 400) << "called from the site: not squashed";
    EXPECT_EQ(project_x(400, 0x1000, 0x00012348u), 400) << "sites compare as physical addresses";
    EXPECT_EQ(project_x(400, 0x1000, 0x80012350u), 300) << "another caller: squashed";
    gte_ws_set_dome_expand(1, 16, 9);
    EXPECT_EQ(project_x(360, 0x1000, 0x80012348u), 480) << "the site's far geometry is expanded";

    // the probe counts far projections per return address
    gte_dome_probe(1, 0x800);
    project_x(1, 0x1000, 0x80012348u);
    project_x(1, 0x2000, 0x80012348u);
    // 0x400 is below the probe's limit of 0x800 and is not counted, which leaves the first caller
    // with 2 hits and a largest depth of 0x2000.
    project_x(1, 0x0400, 0x80012348u);
    project_x(1, 0x0900, 0x80020000u);
    int32_t where[4], hits[4], max[4];
    ASSERT_EQ(gte_dome_probe_dump(where, hits, max, 4), 2);
    EXPECT_EQ((uint32_t)where[0], 0x80012348u);
    EXPECT_EQ(hits[0], 2);
    EXPECT_EQ(max[0], 0x2000);
    EXPECT_EQ((uint32_t)where[1], 0x80020000u);
    // The last argument is the room in the arrays; the dump stops there although two callers are
    // recorded.
    EXPECT_EQ(gte_dome_probe_dump(where, hits, max, 1), 1);
    EXPECT_EQ(gte_dome_probe_dump(where, hits, max, 0), 0);
    gte_dome_probe(0, 0);
    project_x(1, 0x1000, 0x80030000u);
    EXPECT_EQ(gte_dome_probe_dump(where, hits, max, 4), 2) << "disarmed: slots kept, nothing counted";
}

TEST_F(GteProjection, RenderPose) {
    camera(0x1000);
    GteRenderPose pose{};
    // struct_size decides whether the pose counts as set; the same struct with 0 clears it further
    // down. The rotation is stored row by row in 4.12, so indices 0, 4 and 8 are the diagonal.
    pose.struct_size = sizeof pose;
    pose.rotation[0] = pose.rotation[4] = pose.rotation[8] = 0x1000;
    pose.view[0] = 50;
    gte_render_pose_set(&pose);
    EXPECT_EQ(project_x(100, 0x1000), 150) << "an identity pose only adds the view offset";
    pose.struct_size = 0;
    gte_render_pose_set(&pose);
    EXPECT_EQ(project_x(100, 0x1000), 150) << "a cleared pose keeps its view offset";
    int32_t view[3];
    gte_render_view_get(view);
    EXPECT_EQ(view[0], 50);
    const int32_t none[3] = {0, 0, 0};
    // The offset has to be zeroed by its own call, as clearing the pose left 50 in place.
    gte_render_view_set(none);
    gte_render_pose_get(&pose);
    EXPECT_EQ(pose.view[0], 0);

    // a quarter turn about the view axis: x goes to y
    GteRenderPose turn{};
    turn.struct_size = sizeof turn;
    // Row by row this gives x' = -y and y' = x, so X = 100 becomes Y = 100, and the view offset of
    // 7 makes 107.
    turn.rotation[1] = -0x1000;
    turn.rotation[3] = 0x1000;
    turn.rotation[8] = 0x1000;
    turn.view[1] = 7;
    gte_render_pose_set(&turn);
    vertex(0, 100, 0, 0x1000);
    run(cmd(RTPS));
    EXPECT_EQ(sx(), 0);
    EXPECT_EQ(sy(), 107);

    // the pose's own projection: X = OFX + offset + IR1 * focal / SZ3
    GteRenderPose proj{};
    proj.struct_size = sizeof proj;
    proj.rotation[0] = proj.rotation[4] = proj.rotation[8] = 0x1000;
    proj.projective = 1;
    // The focal lengths are 16.16, here 4096.0: X is 3 + 100 * 4096 / 8192 = 53 and Y is 20 / 2 =
    // 10.
    proj.focal_x = proj.focal_y = 0x1000 << 16;
    proj.offset_x = 3 << 16;
    gte_render_pose_set(&proj);
    vertex(0, 100, 20, 0x2000);
    run(cmd(RTPS));
    EXPECT_EQ(sx(), 53);
    EXPECT_EQ(sy(), 10);
    proj.h_divisor = 0x800; // H' / h_divisor = 2
    gte_render_pose_set(&proj);
    run(cmd(RTPS));
    EXPECT_EQ(sx(), 103);
    vertex(0, 100, 20, 0); // SZ3 = 0: the pose's projection would divide by zero
    run(cmd(RTPS));
    // 131071 * 100 >> 16 is 199, without the pose's offset of 3.
    EXPECT_EQ(sx(), (0x1FFFF * 100) >> 16) << "the console's projection with the overflowed quotient";
}

// A projection hook that moves the camera for one command.
int move_camera(CPUState* cpu, uint32_t, int) {
    cpu->gte_ctrl[TRX] = 100;
    return 1;
}
// The return value decides whether the registers are restored after the command: move_camera
// answers 1 and TRX goes back to 5, this one answers 0 and 100 stays.
int move_camera_for_good(CPUState* cpu, uint32_t, int) {
    cpu->gte_ctrl[TRX] = 100;
    return 0;
}
int s_hook_calls;
int count_calls(CPUState*, uint32_t, int) {
    ++s_hook_calls;
    return 0;
}

TEST_F(GteProjection, ProjectionHookRewritesThePoseForOneCommand) {
    camera(0x1000);
    ctrl(TRX, 5);
    g_psx_projection_command = move_camera;
    EXPECT_EQ(project_x(10, 0x1000), 110);
    EXPECT_EQ(ctrl(TRX), 5u) << "put back after the command";
    g_psx_projection_command = move_camera_for_good;
    EXPECT_EQ(project_x(10, 0x1000), 110);
    EXPECT_EQ(ctrl(TRX), 100u) << "a zero answer keeps the rewrite";

    g_psx_projection_command = count_calls;
    s_hook_calls = 0;
    run(cmd(RTPT));
    run(cmd(NCLIP));
    run(cmd(MVMVA));
    EXPECT_EQ(s_hook_calls, 1) << "offered RTPS and RTPT only";
}

TEST_F(GteProjection, PostEffectsCapture) {
    int32_t out[3] = {-1, -1, -1};
    EXPECT_EQ(gte_postfx_projection_read(out), 0) << "off";
    // The returned word is the state before the call, with bit 0 as the on flag and a count above
    // it. Turning it on adds 2 and sets bit 0: from 0, the second call returns 3.
    const uint32_t before = gte_postfx_projection_enable(1);
    EXPECT_EQ(before & 1u, 0u);
    EXPECT_EQ(gte_postfx_projection_enable(1), ((before + 2) & ~1u) | 1u) << "already on: unchanged";
    EXPECT_EQ(gte_postfx_projection_read(out), 0) << "nothing published for this enable yet";
    EXPECT_EQ(gte_postfx_projection_read(nullptr), 0);
    camera(0x123, 7 << 16, 9 << 16);
    gte_set_fov_scale(1000, 2000);
    project_x(1, 0x1000);
    ASSERT_EQ(gte_postfx_projection_read(out), 1);
    EXPECT_EQ(out[0], 0x123) << "H as stored, not scaled";
    EXPECT_EQ(out[1], 7 << 16);
    EXPECT_EQ(out[2], 9 << 16);
    gte_postfx_projection_enable(0);
    EXPECT_EQ(gte_postfx_projection_read(out), 0);

    // a reader on another thread never sees a torn capture
    gte_postfx_projection_enable(1);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, seen{0};
    std::thread reader([&] {
        int32_t v[3];
        while (!done.load())
            if (gte_postfx_projection_read(v)) {
                ++seen;
                // The writer keeps the second value at 256 times the first and the third at 512
                // times, so values mixed from two captures break the relation.
                if (v[1] != v[0] << 8 || v[2] != v[0] << 9) ++torn;
            }
    });
    // Runs until the reader has 2000 captures, so that both threads overlap even when the reader
    // starts late; the upper count ends the loop if it never gets there.
    for (int32_t i = 0; i < 4000000 && seen.load() < 2000; ++i) {
        const int32_t h = 1 + i % 30000;
        camera((uint32_t)h, h << 8, h << 9);
        project_x(1, 0x1000);
    }
    // The reader loops until this is set, so it must come before join.
    done = true;
    reader.join();
    gte_postfx_projection_enable(0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(seen.load(), 0);
}

}  // namespace
