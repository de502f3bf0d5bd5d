// Projected vertices from RTPS/RTPT through the screen registers, SWC2,
// MFC2 and the CPU into the GPU's precise-vertex query; the coprocessor's
// precision memories and scopes; session arming; the intro OT hints.
#include <math.h>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "devices/gte/gte.h"
#include "core/title.h"
#include "pgxp_test_support.h"

using namespace pgxptest;

namespace {

// Shifts bind tighter than |, so bit 19 is added to the command number. It is the coprocessor's sf
// bit, which shifts results right by 12 and so takes the 4.12 rotation back to whole units.
constexpr uint32_t kRtps = 0x01u | 1u << 19, kRtpt = 0x30u | 1u << 19, kNclip = 0x06u;
constexpr uint32_t kPacket = 0x80003000u;
constexpr double kOfx = 160.0, kOfy = 120.0, kH = 0x200;

// The 16-bit casts keep the sign of x out of the upper half: pack(-100, -37) is 0xFFDBFF9C.
uint32_t pack(int16_t x, int16_t y) { return (uint32_t)(uint16_t)y << 16 | (uint16_t)x; }
// Sign-extends 11 bits: 0x7FF ^ 0x400 is 0x3FF, and less 0x400 that gives -1; 2053 wraps to 5.
int32_t gpu_x(uint32_t w) { return (int32_t)((w & 0x7FFu) ^ 0x400u) - 0x400; }
int32_t gpu_y(uint32_t w) { return gpu_x(w >> 16); }

class PgxpGte : public PgxpTest {
protected:
    CPUState g;
    // A rotation about Y by about 30 degrees, 4.12 fixed point.
    static constexpr int16_t c = 3547, s = 2048;
    void SetUp() override {
        PgxpTest::SetUp();
        memset(&g, 0, sizeof g);
        // Control registers 0 to 4 hold the matrix two elements at a time, row by row: (c, 0, s),
        // (0, 1, 0), (-s, 0, c). The memset above left the X and Y translation at 0, so TRZ alone
        // moves the points.
        gte_write_ctrl(&g, 0, pack(c, 0));
        gte_write_ctrl(&g, 1, pack(s, 0));
        gte_write_ctrl(&g, 2, pack(0x1000, 0));
        gte_write_ctrl(&g, 3, pack(-s, 0));
        gte_write_ctrl(&g, 4, (uint32_t)c);
        gte_write_ctrl(&g, 7, 0x500);  // TRZ
        gte_write_ctrl(&g, 24, (uint32_t)(kOfx * 65536));
        gte_write_ctrl(&g, 25, (uint32_t)(kOfy * 65536));
        gte_write_ctrl(&g, 26, (uint32_t)kH);
    }
    void vertex(int i, int16_t x, int16_t y, int16_t z) {
        gte_write_data(&g, 2 * i, pack(x, y));
        gte_write_data(&g, 2 * i + 1, (uint16_t)z);
    }
    // The projection of a model point in double precision, from the
    // integer view-space point the coprocessor divides.
    static void project(int16_t x, int16_t y, int16_t z, double* px, double* py) {
        // The floors copy the arithmetic shift by 12, which rounds towards minus infinity. For
        // (-100, -37, 90): -170380 / 4096 is -41.6, so vx is -42; vz is 127 + 1280 = 1407; the
        // point lands near (144.72, 106.54).
        const double vx = floor((c * x + s * z) / 4096.0), vy = y, vz = floor((-s * x + c * z) / 4096.0) + 0x500;
        *px = kOfx + vx * kH / vz;
        *py = kOfy + vy * kH / vz;
    }
    void identity_rotation() {
        gte_write_ctrl(&g, 0, pack(0x1000, 0));
        gte_write_ctrl(&g, 1, 0);
        gte_write_ctrl(&g, 2, pack(0x1000, 0));
        gte_write_ctrl(&g, 3, 0);
        gte_write_ctrl(&g, 4, 0x1000);
    }
    uint32_t sxy(int i) { return gte_read_data(&g, 12 + i); }
};

TEST_F(PgxpGte, RtptVerticesReachTheGpuThroughSwc2WithTheirFractions) {
    pgxp_set_tolerance(1.0f);  // any fraction of the native pixel
    const int16_t v[3][3] = {{-100, -37, 90}, {113, 41, -77}, {29, 88, 10}};
    for (int i = 0; i < 3; ++i) vertex(i, v[i][0], v[i][1], v[i][2]);
    psx_hle_gte_execute(&g, kRtpt);
    bool fractional = false;
    for (int i = 0; i < 3; ++i) {
        const uint32_t a = kPacket + 4 * i, w = sxy(i);
        // The hook records the shadow of SXYi for this address. The test writes no word to guest
        // memory; the query below is handed w instead, and it answers 2 when the shadow itself
        // supplied the vertex.
        gte_precision_store_word(a, 12 + i);  // after the guest's SWC2 of SXYi
        int32_t x, y;
        uint16_t z;
        ASSERT_EQ(pgxp_get_precise_vertex(a, w, gpu_x(w), gpu_y(w), &x, &y, &z), 2) << "vertex " << i;
        EXPECT_EQ(x >> 16, gpu_x(w));
        EXPECT_EQ(y >> 16, gpu_y(w));
        EXPECT_EQ(z, gte_read_data(&g, 17 + i)) << "SZ1..SZ3";
        double px, py;
        project(v[i][0], v[i][1], v[i][2], &px, &py);
        EXPECT_NEAR(x / 65536.0, px, 0.01);
        EXPECT_NEAR(y / 65536.0, py, 0.01);
        // Collected over all three vertices, since one coordinate may fall on a whole pixel by
        // chance.
        fractional |= (x & 0xFFFF) != 0;
    }
    EXPECT_TRUE(fractional);
    // SXYP reads as the newest entry
    int32_t x2, xp;
    ASSERT_EQ(pgxp_get_gte_sxy(2, &x2, nullptr), 1);
    ASSERT_EQ(pgxp_get_gte_sxy(3, &xp, nullptr), 1);
    EXPECT_EQ(x2, xp);
}

TEST_F(PgxpGte, InterpretedMovesAndOffsetsKeepTheFraction) {
    // CPU mode is needed for ADDIU to keep the shadow; in memory-only mode the add would leave a
    // plain record.
    pgxp_set_cpu_mode(1);
    pgxp_set_tolerance(1.0f);
    vertex(0, 57, -23, 40);
    psx_hle_gte_execute(&g, kRtps);
    const uint32_t w = sxy(2);
    int32_t x0, y0;
    ASSERT_EQ(pgxp_get_gte_sxy(2, &x0, &y0), 1);
    cop2(MFC2(9, 14), w);                    // mfc2 t1, SXY2
    // The point projects to about (187.47, 110.84), so adding 8 to the packed word changes x from
    // 187 to 195 with no carry into y.
    alu(I(ADDIU, 9, 10, 8), w + 8, w, 8);    // addiu t2, t1, 8
    store(I(SW, 0, 10, 4), kPacket + 4, w + 8);
    int32_t x, y;
    uint16_t z;
    ASSERT_EQ(pgxp_get_precise_vertex(kPacket + 4, w + 8, gpu_x(w + 8), gpu_y(w + 8), &x, &y, &z), 2);
    EXPECT_EQ(x, x0 + 8 * 65536);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(z, gte_read_data(&g, 19)) << "the depth travels with the offset";

    // the same word overwritten by code that reports nothing: the shadow no
    // longer describes it
    EXPECT_EQ(pgxp_get_precise_vertex(kPacket + 4, w + 9, gpu_x(w + 9), gpu_y(w + 9), &x, &y, &z), 0);
}

TEST_F(PgxpGte, TranslatedStoresFallBackToTheGeometryCache) {
    gte_geometry_correction_set(1);
    ASSERT_EQ(pgxp_enabled(), 1u) << "the cache keeps PGXP on";
    pgxp_set_tolerance(1.0f);
    vertex(0, -61, 14, 0);
    psx_hle_gte_execute(&g, kRtps);
    const uint32_t w = sxy(2);
    int32_t x, y, cx, cy;
    uint16_t z;
    // the word was written without any hook: no shadow, the cache answers
    EXPECT_EQ(pgxp_get_precise_vertex(kPacket + 8, w, gpu_x(w), gpu_y(w), &x, &y, &z), 1);
    ASSERT_EQ(gte_geometry_correction_lookup_probe(w, &cx, &cy), 1);
    EXPECT_EQ(x, cx);
    // No shadow exists for this address, so the answer depends on the cache alone, and on the
    // position fallback that is switched off next.
    EXPECT_EQ(pgxp_get_precise_vertex(0xFFFFFFFFu, w, gpu_x(w), gpu_y(w), &x, &y, &z), 1);
    pgxp_set_position_fallback(0);
    EXPECT_EQ(pgxp_get_precise_vertex(0xFFFFFFFFu, w, gpu_x(w), gpu_y(w), &x, &y, &z), 0);
    gte_geometry_correction_set(0);
    EXPECT_EQ(pgxp_enabled(), 0u);
    EXPECT_EQ(pgxp_get_precise_vertex(0xFFFFFFFFu, w, gpu_x(w), gpu_y(w), &x, &y, &z), 0);
}

TEST_F(PgxpGte, PreciseCullingTurnsANativeZeroIntoTheTrueSign) {
    gte_geometry_correction_set(1);
    pgxp_set_culling(1);
    // a thin triangle whose native area rounds to zero
    pgxp_test_seed_gte_sxy(0, pack(10, 10), fx(10.0), fx(10.0), 0, 1);
    pgxp_test_seed_gte_sxy(1, pack(20, 10), fx(20.0), fx(10.0), 0, 1);
    pgxp_test_seed_gte_sxy(2, pack(30, 10), fx(30.0), fx(10.4), 0, 1);
    gte_write_data(&g, 12, pack(10, 10));
    gte_write_data(&g, 13, pack(20, 10));
    gte_write_data(&g, 14, pack(30, 10));
    // the writes were noted as plain values: seed the precise ones again
    pgxp_test_seed_gte_sxy(0, pack(10, 10), fx(10.0), fx(10.0), 0, 1);
    pgxp_test_seed_gte_sxy(1, pack(20, 10), fx(20.0), fx(10.0), 0, 1);
    pgxp_test_seed_gte_sxy(2, pack(30, 10), fx(30.0), fx(10.4), 0, 1);
    // The cross product is (20 - 10) * (10.4 - 10) - (30 - 10) * (10 - 10) = 4, while the native y
    // are all 10 and give 0. The seeding has to come after the register writes, and each tag
    // equals the word written, so the shadows describe the current registers.
    psx_hle_gte_execute(&g, kNclip);
    EXPECT_EQ((int32_t)gte_read_data(&g, 24), 4) << "10 x 0.4 x 2^32 rounded";
    gte_geometry_correction_set(0);
}

TEST_F(PgxpGte, ProjectionCacheCheckpointRollsBackExactly) {
    gte_geometry_correction_set(1);
    vertex(0, 10, 10, 0);
    psx_hle_gte_execute(&g, kRtps);
    const uint32_t w = sxy(2);
    int32_t x0, y0;
    ASSERT_EQ(gte_geometry_correction_lookup_probe(w, &x0, &y0), 1);
    const uint32_t gen = KelvaniteV4::GTE::precision_generation();
    seed_word(kPacket, 0x00050005u, fx(5.25), fx(5.25));

    gte_precision_checkpoint_begin();
    gte_precision_checkpoint_begin();
    // Both points project into pixel (163, 124), the first at about (163.21, 124.02) and this one
    // at (163.61, 124.42). Without the rollback the cell could no longer answer for w.
    vertex(0, 10, 11, 1);  // another point on the same pixel: ambiguous
    psx_hle_gte_execute(&g, kRtps);
    vertex(0, -40, 0, 0);  // a new cell
    psx_hle_gte_execute(&g, kRtps);
    const uint32_t w2 = sxy(2);
    seed_word(kPacket, 0x00060006u, fx(6.5), fx(6.5));
    // Rolling back the inner level just closes it. The cache and the shadows return to the state
    // at the first begin when the outermost level rolls back.
    gte_precision_checkpoint_rollback();
    EXPECT_EQ((uint32_t)word_shadow(kPacket).tag, 0x00060006u) << "the inner level keeps the changes";
    gte_precision_checkpoint_rollback();

    int32_t x, y;
    EXPECT_EQ(gte_geometry_correction_lookup_probe(w, &x, &y), 1);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(gte_geometry_correction_lookup_probe(w2, &x, &y), 0) << "the new cell is gone";
    EXPECT_EQ(KelvaniteV4::GTE::precision_generation(), gen);
    const Shadow s = word_shadow(kPacket);
    EXPECT_EQ((uint32_t)s.tag, 0x00050005u) << "the precision layer rolled back at the outermost level";
    EXPECT_EQ(s.x, fx(5.25));
    gte_geometry_correction_set(0);
}

TEST_F(PgxpGte, CacheLookupsCountOnlyInsideTheScreen) {
    gte_geometry_correction_set(1);
    uint32_t lookups0, lookups1;
    gte_geometry_correction_stats(&lookups0, nullptr, nullptr, nullptr);
    // x 1023 and y -1024 are the last values 11 signed bits can hold, so this miss is counted; x
    // 1024 is refused without being counted.
    EXPECT_EQ(gte_geometry_correction_lookup(pack(1023, -1024), nullptr, nullptr), 0);
    EXPECT_EQ(gte_geometry_correction_lookup(pack(1024, 0), nullptr, nullptr), 0);
    gte_geometry_correction_stats(&lookups1, nullptr, nullptr, nullptr);
    EXPECT_EQ(lookups1 - lookups0, 1u);
    const uint32_t gen = KelvaniteV4::GTE::precision_generation();
    gte_geometry_correction_set(1);
    EXPECT_EQ(KelvaniteV4::GTE::precision_generation(), gen + 1);
    gte_geometry_correction_set(0);
}

TEST_F(PgxpGte, SpeculativeScopesAndTheSandboxLeaveNoPrecision) {
    gte_geometry_correction_set(1);
    const uint32_t gen = KelvaniteV4::GTE::precision_generation();
    gte_precision_speculative_begin();
    EXPECT_FALSE(pgxp_active());
    // Inside the scope the invalidation is held back: the generation stays the same here and moves
    // by one when the scope ends.
    gte_precision_timeline_invalidate();
    EXPECT_EQ(KelvaniteV4::GTE::precision_generation(), gen);
    vertex(0, 3, 3, 0);
    psx_hle_gte_execute(&g, kRtps);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(2), nullptr, nullptr), 0);
    gte_precision_speculative_end();
    EXPECT_EQ(KelvaniteV4::GTE::precision_generation(), gen + 1);
    EXPECT_EQ(gte_geometry_correction_lookup_probe(sxy(2), nullptr, nullptr), 0) << "nothing was stored";

    g.gpr[31] = 0x80012345u;
    psx_hle_gte_execute(&g, kRtps);  // the caller address is remembered
    EXPECT_EQ(gte_replay_side_effects_begin(), 1);
    EXPECT_EQ(gte_replay_side_effects_begin(), 0);
    g.gpr[31] = 0x80099999u;
    // Slot 2 is marked dead first, so a live slot after the next projection would reveal a push.
    // The different r31 above checks another leak: the end has to return the address from before
    // the sandbox.
    pgxp_test_seed_gte_sxy(2, 0, 0, 0, 0, 0);
    psx_hle_gte_execute(&g, kRtps);
    uint8_t live;
    pgxp_test_get_gte_sxy(2, nullptr, nullptr, nullptr, nullptr, &live);
    EXPECT_EQ(live, 0) << "no push inside the sandbox";
    EXPECT_EQ(gte_replay_side_effects_end(), 0x80012345u);
    EXPECT_EQ(gte_replay_side_effects_end(), 0u);
    EXPECT_TRUE(pgxp_active());
    gte_geometry_correction_set(0);
}

TEST_F(PgxpGte, ForegroundSourcesTellApartPointsOnOnePixel) {
    gte_fg_source_set(1);
    identity_rotation();
    // The frame counter is global and the test advances it, so it is saved here and put back at
    // the end.
    const uint64_t frame = s_frame_count;
    GteFgSource out[2];
    auto note = [&](int16_t z, uint32_t ra) {
        g.gpr[31] = ra;
        vertex(0, 0, 0, z);
        psx_hle_gte_execute(&g, kRtps);
        return sxy(2);
    };
    // With no rotation a point on the z axis lands on the screen centre at any depth, so z 0, 200
    // and 400 share one cell. Two different points are both reported; a third makes the lookup
    // give up with 0.
    const uint32_t centre = note(0, 0x80010000u);
    EXPECT_EQ(note(200, 0x80010000u), centre) << "both project to the centre";
    EXPECT_EQ(gte_fg_source_lookup(centre, out), 2);
    note(400, 0x80010000u);
    EXPECT_EQ(gte_fg_source_lookup(centre, out), 0) << "a third source: ambiguous";
    s_frame_count++;
    note(0, 0x80010000u);
    ASSERT_EQ(gte_fg_source_lookup(centre, out), 1) << "a new frame starts the cell afresh";
    const uint32_t h1 = out[0].hash;
    EXPECT_EQ(out[0].view_z, 0x500);
    note(1, 0x80020000u);  // the same point (within 2) from another call site
    ASSERT_EQ(gte_fg_source_lookup(centre, out), 1);
    EXPECT_LE(out[0].hash, h1) << "the smaller hash is kept";
    // Which of the two call sites wins depends on the hashes, so the check follows the comparison.
    // The address comes back without its segment bits: 0x80010000 as 0x00010000.
    EXPECT_EQ(out[0].return_address, out[0].hash < h1 ? 0x00020000u : 0x00010000u);
    s_frame_count += 6;
    EXPECT_EQ(gte_fg_source_lookup(centre, out), 0) << "too old";
    s_frame_count = frame;
    gte_fg_source_set(0);
    EXPECT_EQ(gte_fg_source_enabled(), 0);
}

// ---- session arming ----

struct ArmCase {
    const char* name;
    const char *geo_env, *cpu_env, *cull_env;
    int geo_setting, mod_only, netplay;
    int mod_request, mod_cull;
    PGXPSessionArm want;
};

TEST_F(PgxpGte, SessionArmingFollowsTheDecisionTable) {
    // Null leaves a switch unset. The rows show the precedence: an environment value of "0" beats
    // the setting, netplay beats an environment request for culling, mod-only mode ignores the
    // setting until a mod asks, and a mod's request turns geometry on even with the setting at 0.
    const ArmCase cases[] = {
        {"all off", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"setting on", nullptr, nullptr, nullptr, 1, 0, 0, 0, 0, {1, 0, 0, 0}},
        {"environment off wins", "0", nullptr, "1", 1, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"no culling in netplay", nullptr, nullptr, "1", 1, 0, 1, 0, 0, {1, 0, 0, 0}},
        {"mod only, no request", nullptr, nullptr, nullptr, 1, 1, 0, 0, 0, {0, 0, 0, 0}},
        {"mod only, request", nullptr, nullptr, nullptr, 1, 1, 0, 1, 0, {1, 1, 0, 0}},
        {"empty CPU mode is off", nullptr, "", nullptr, 0, 0, 0, 1, 0, {1, 1, 0, 0}},
        {"mod culling", nullptr, nullptr, nullptr, 1, 0, 0, 1, 1, {1, 1, 0, 1}},
        {"mod culling, environment off", nullptr, nullptr, "0", 1, 0, 0, 1, 1, {1, 1, 0, 0}},
    };
    for (const ArmCase& c : cases) {
        SCOPED_TRACE(c.name);
        psx_switch_set(PSX_SW_GEOMETRY_CORRECTION, c.geo_env);
        psx_switch_set(PSX_SW_PGXP_CPU_MODE, c.cpu_env);
        psx_switch_set(PSX_SW_PGXP_CULLING, c.cull_env);
        // Arming consumes the request, so it is posted afresh for each row.
        pgxp_mod_request(c.mod_request, 0, c.mod_cull);
        // The 0.25 here is not marked as given, so arming must end with a tolerance of 0.5.
        PGXPSessionSettings in = {c.geo_setting, 0, 0, 0.25f, 0, 0, 0, 0, c.mod_only, c.netplay};
        PGXPSessionArm arm;
        PGXPSessionReport report;
        ASSERT_EQ(psx_pgxp_session_arm(&arm, &in, &report), &arm);
        EXPECT_EQ(arm.geometry, c.want.geometry);
        EXPECT_EQ(arm.texture, c.want.texture);
        EXPECT_EQ(arm.cpu_mode, c.want.cpu_mode);
        EXPECT_EQ(arm.culling, c.want.culling);
        EXPECT_EQ(pgxp_culling(), c.want.culling);
        EXPECT_EQ(gte_geometry_correction_enabled(), c.want.geometry);
        // The report keeps three states: -1 for an unset switch, 0 for an empty string or one
        // starting with '0', and 1 for anything else.
        EXPECT_EQ(report.env_geometry, c.geo_env ? (c.geo_env[0] && c.geo_env[0] != '0') : -1);
        EXPECT_EQ(report.mod_request, c.mod_request);
        EXPECT_EQ(pgxp_mod_requested(nullptr, nullptr), 0) << "the request is taken";
        EXPECT_EQ(pgxp_tolerance(), 0.5f) << "tolerance not given";
        EXPECT_EQ(pgxp_position_fallback(), 1);
    }
    psx_switch_set(PSX_SW_GEOMETRY_CORRECTION, nullptr);
    psx_switch_set(PSX_SW_PGXP_CPU_MODE, nullptr);
    psx_switch_set(PSX_SW_PGXP_CULLING, nullptr);
    pgxp_mod_request(1, 1, 1);
    psx_pgxp_session_reset();
    EXPECT_EQ(pgxp_mod_requested(nullptr, nullptr), 0);
    gte_geometry_correction_set(0);
}

TEST(QvIntroOt, OnlyTheKseg0WindowIsTakenAndTagsArePreferred) {
    psx_qv_note_wood_batch_ot(0x800F7FFCu);
    EXPECT_EQ(psx_qv_wood_batch_ot(), 0x800F7FFCu);
    // These miss the window 0x800F0000 to 0x800F7FFC in turn: one word past the end, not
    // word-aligned, outside KSEG0, and one word below the start. A rejected address leaves the
    // earlier value in place.
    for (uint32_t bad : {0x800F8000u, 0x800F0002u, 0x000F0000u, 0x800EFFFCu}) {
        psx_qv_note_wood_batch_ot(bad);
        psx_qv_note_sibling_ot_hint(bad);
    }
    EXPECT_EQ(psx_qv_wood_batch_ot(), 0x800F7FFCu);
    EXPECT_EQ(psx_qv_sibling_ot_hint(), 0u);
    psx_qv_note_wood_batch_ot_tagged(0x800F0100u, 0x5F584F42u);  // "BOX_"
    EXPECT_EQ(psx_qv_wood_batch_ot(), 0x800F0100u);
    psx_qv_note_wood_batch_ot_tagged(0x800F0200u, 0x574F4C47u);  // "GLOW"
    EXPECT_EQ(psx_qv_wood_batch_ot(), 0x800F0200u);
    psx_qv_note_wood_batch_ot_tagged(0x800F0300u, 0x45444F43u);  // "CODE"
    // After a tagged note an untagged one is ignored, while a later tagged note replaces an
    // earlier one.
    psx_qv_note_wood_batch_ot(0x800F0400u);
    EXPECT_EQ(psx_qv_wood_batch_ot(), 0x800F0300u);
    psx_qv_note_sibling_ot_hint(0x800F0000u);
    EXPECT_EQ(psx_qv_sibling_ot_hint(), 0x800F0000u);
}

}  // namespace
