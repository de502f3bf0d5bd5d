// Motion capture and blending: pairing across frames, tolerances, the
// rotation blend and write-back into guest RAM.
#include <gtest/gtest.h>
#include <math.h>

#include "psx_memory.h"
#include "psx_motion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The slots lie 64 bytes apart, so the nine 16-bit and three 32-bit elements of a matrix at kA end
// before kB. Tests share these addresses, so each writes the values it checks.
constexpr uint32_t kA = 0x80100000u, kB = 0x80100040u;

// Stores a rotation about z in fixed point, with 4096 standing for 1.0: 30 degrees gives m[0] =
// 3547 and m[3] = 2048. Mirroring negates the z axis, which turns the determinant negative without
// changing the angle that z_angle reads.
void put_matrix(uint32_t at, double degrees_z, int32_t tx, bool mirrored = false)
{
    const double r = degrees_z * kPi / 180.0;
    PSXMatrix m{};
    m.m[0] = int16_t(lround(cos(r) * 4096));
    m.m[1] = int16_t(lround(-sin(r) * 4096));
    m.m[3] = int16_t(lround(sin(r) * 4096));
    m.m[4] = int16_t(lround(cos(r) * 4096));
    m.m[8] = mirrored ? -4096 : 4096;
    m.t[0] = tx;
    psx_motion_write_matrix(at, &m, 1);
}

// Both arguments come from the first column, so their common scale of 4096 cancels. The result
// lies between -180 and 180, and a half turn may come back with either sign.
double z_angle(const PSXMatrix& m) { return atan2(m.m[3], m.m[0]) * 180.0 / kPi; }

void put3(uint32_t at, int16_t a, int16_t b, int16_t c)
{
    psx_write_half(at, uint16_t(a));
    psx_write_half(at + 2, uint16_t(b));
    psx_write_half(at + 4, uint16_t(c));
}

// gtest builds a new fixture for each test, so a test starts with an empty set of capacity 8 and
// no frames left from another.
struct MotionSet : ::testing::Test {
    PSXMotionSet* set = psx_motion_set_create(8);
    ~MotionSet() override { psx_motion_set_destroy(set); }
};

TEST(MotionBlend, RotationsBlendAsRotations)
{
    // Angles from, to and want are in degrees, while max_angle is in radians: 1.2 is about 69
    // degrees, so the 170-degree turn is refused. A max_angle of 0 still lets a 30-degree turn
    // blend.
    struct Case {
        double from, to, max_angle;
        int blended;
        double want;
    };
    const Case cases[] = {
        {0, 30, 0, 1, 15},        {10, 40, 0, 1, 25},          {0, 170, 2 * kPi, 1, 85},
        {0, 170, 1.2, 0, 170},    {-170, 170, 0, 1, 180},      // the short way round
    };
    for (const Case& c : cases) {
        put_matrix(kA, c.from, 100);
        put_matrix(kB, c.to, 200);
        PSXMatrix a, b, out;
        psx_motion_read_matrix(kA, &a);
        psx_motion_read_matrix(kB, &b);
        // A refused blend returns 0 but still fills out, with the second matrix, which is why the
        // checks below run for both outcomes.
        ASSERT_EQ(psx_motion_blend_matrix(&a, &b, 0.5, c.max_angle, &out), c.blended) << c.from << "->" << c.to;
        // Magnitudes are compared because the midpoint of -170 and 170 may read as 180 or -180.
        EXPECT_NEAR(fabs(z_angle(out)), fabs(c.want), 0.05) << c.from << "->" << c.to;
        // Averaging the elements would shorten the column: halfway from 0 to 170 degrees its
        // length would be about 357, not 4096.
        EXPECT_NEAR(hypot(out.m[0], out.m[3]), 4096, 2.0) << "stays a rotation";
        EXPECT_EQ(out.t[0], c.blended ? 150 : 200);
    }
}

TEST(MotionBlend, MirroredAndSkewedMatrices)
{
    PSXMatrix a, b, out;
    put_matrix(kA, 0, 0, true);
    put_matrix(kB, 30, 0, true);
    psx_motion_read_matrix(kA, &a);
    psx_motion_read_matrix(kB, &b);
    ASSERT_EQ(psx_motion_blend_matrix(&a, &b, 0.5, 0, &out), 1);
    EXPECT_NEAR(z_angle(out), 15, 0.05);
    EXPECT_EQ(out.m[8], -4096) << "both mirrored: the blend is mirrored too";

    // Only the first matrix loses its mirroring. No rotation leads from one handedness to the
    // other, so even a limit of a full turn doesn't allow a blend.
    put_matrix(kA, 0, 0, false);
    psx_motion_read_matrix(kA, &a);
    EXPECT_EQ(psx_motion_blend_matrix(&a, &b, 0.5, 2 * kPi, &out), 0) << "one mirrored";
    EXPECT_EQ(out.m[8], -4096);

    // not orthonormal: element-wise within 4096
    PSXMatrix s{}, t{};
    // m[0] moves by 1000, and a quarter of that gives 8250; m[4] goes from 0 to 1001, and 250.25
    // becomes 250. Later m[0] drops from 8000 to -100, a step of 8100, which is over 4096, so out
    // takes the second matrix.
    s.m[0] = 8000;
    t.m[0] = 9000;
    t.m[4] = 1001;
    ASSERT_EQ(psx_motion_blend_matrix(&s, &t, 0.25, 0, &out), 1);
    EXPECT_EQ(out.m[0], 8250);
    EXPECT_EQ(out.m[4], 250);
    t.m[0] = -100;
    EXPECT_EQ(psx_motion_blend_matrix(&s, &t, 0.25, 0, &out), 0);
    EXPECT_EQ(out.m[0], -100);
}

TEST_F(MotionSet, PairsFramesAndWritesBlendsBack)
{
    ASSERT_NE(set, nullptr);
    // Frame 1 must be captured when track is called, because the same addresses are overwritten
    // before frame 2 begins.
    put_matrix(kA, 0, 1000);
    put3(kB, 4090, 0, 100);
    psx_motion_begin(set, 1);
    ASSERT_EQ(psx_motion_track(set, PSX_MOTION_MATRIX, kA, 7), 1);
    ASSERT_EQ(psx_motion_track(set, PSX_MOTION_ANGLES, kB, 7), 1);
    put_matrix(kA, 30, 2000);
    put3(kB, 6, 0, 120);
    psx_motion_begin(set, 2);
    ASSERT_EQ(psx_motion_track(set, PSX_MOTION_MATRIX, kA, 7), 1);
    ASSERT_EQ(psx_motion_track(set, PSX_MOTION_ANGLES, kB, 7), 1);
    PSXMotionStats st{};
    ASSERT_EQ(psx_motion_prepare(set, nullptr, &st), 2u);
    EXPECT_EQ(st.entries, 2u);
    EXPECT_EQ(st.gap, 1u);

    int32_t angles[3];
    // From 4090 to 6 the short way is +12 units across the wrap, so a quarter of it gives 4093.
    // Blending the plain numbers would give 3069.
    ASSERT_EQ(psx_motion_blend_at(set, PSX_MOTION_ANGLES, kB, 0.25, angles), 1);
    EXPECT_EQ(angles[0], 4093) << "through 4096, not backwards";
    // Apply writes the blends over the guest values: the angle reaches 4096 and is stored as 0,
    // the third one lands on 110, and the matrix gets 15 degrees and x = 1500.
    psx_motion_apply(set, 0.5);
    EXPECT_EQ(psx_read_half(kB), 0u) << "4096 wraps to 0";
    EXPECT_EQ(psx_read_half(kB + 4), 110u);
    PSXMatrix m;
    psx_motion_read_matrix(kA, &m);
    EXPECT_NEAR(z_angle(m), 15, 0.05);
    EXPECT_EQ(m.t[0], 1500);
    // An entry is found by address and kind together. kA was tracked as a matrix, so asking for a
    // word there gives -1, unlike the 0 for an entry that exists but has no pair.
    EXPECT_EQ(psx_motion_blend_at(set, PSX_MOTION_WORD, kA, 0.5, angles), -1);
}

TEST_F(MotionSet, TranslationKindKeepsTheGameRotation)
{
    put_matrix(kA, 0, 0);
    psx_motion_begin(set, 1);
    psx_motion_track(set, PSX_MOTION_TRANSLATION, kA, 1);
    put_matrix(kA, 40, 400);
    psx_motion_begin(set, 2);
    psx_motion_track(set, PSX_MOTION_TRANSLATION, kA, 1);
    ASSERT_EQ(psx_motion_prepare(set, nullptr, nullptr), 1u);
    // The rotation changes after capture. Apply must leave these 90 degrees alone, neither
    // restoring the captured 40 nor blending from 0, and write only the translation: a quarter of
    // the way from 0 to 400 is 100.
    put_matrix(kA, 90, 400); // the game's rotation since
    psx_motion_apply(set, 0.25);
    PSXMatrix m;
    psx_motion_read_matrix(kA, &m);
    EXPECT_NEAR(z_angle(m), 90, 0.05);
    EXPECT_EQ(m.t[0], 100);
}

TEST_F(MotionSet, LaterTrackWinsAndGapsOrTagsDoNotPair)
{
    psx_write_word(kA, 5);
    psx_motion_begin(set, 10);
    psx_motion_track(set, PSX_MOTION_WORD, kA, 3);
    // Tracking the address again in the same frame replaces the 5 with 9 instead of adding an
    // entry, so three calls leave two entries. Without a pair, blend_at returns 0 and hands out
    // the latest value.
    psx_write_word(kA, 9);
    psx_motion_track(set, PSX_MOTION_WORD, kA, 3);
    psx_motion_track(set, PSX_MOTION_WORD, kB, 3);
    int32_t v = 0;
    EXPECT_EQ(psx_motion_blend_at(set, PSX_MOTION_WORD, kA, 0.5, &v), 0);
    EXPECT_EQ(v, 9);
    PSXMotionStats st{};
    psx_motion_prepare(set, nullptr, &st);
    EXPECT_EQ(st.entries, 2u) << "the same address and kind collapse";
    EXPECT_EQ(psx_motion_blend_at(set, PSX_MOTION_WORD, kA, 0.5, &v), 0);
    EXPECT_EQ(v, 9);

    // Address, kind and tag all match frame 10, so the distance of 9 frames alone prevents the
    // pair.
    psx_motion_begin(set, 19);
    psx_motion_track(set, PSX_MOTION_WORD, kA, 3);
    EXPECT_EQ(psx_motion_prepare(set, nullptr, &st), 0u);
    EXPECT_EQ(st.unmatched, 1u) << "a gap of 9";
    EXPECT_EQ(st.pairs, 0u);

    // Frame 19 is now the previous one. It holds kA under tag 3 and no kB; that kB was tracked in
    // frame 10 doesn't help, since pairing looks back one captured frame.
    psx_motion_begin(set, 20);
    psx_motion_track(set, PSX_MOTION_WORD, kA, 4);
    psx_motion_track(set, PSX_MOTION_WORD, kB, 3);
    EXPECT_EQ(psx_motion_prepare(set, nullptr, &st), 0u);
    EXPECT_EQ(st.unmatched, 2u) << "another tag and an untracked address";

    psx_motion_invalidate(set);
    EXPECT_EQ(psx_motion_track(set, PSX_MOTION_WORD, kA, 3), 0) << "no current frame";
}

TEST_F(MotionSet, TolerancesRejectJumps)
{
    // The limit grows with the gap: a move of 20 fails a limit of 10 over one frame but passes
    // over two. A limit of 0 lets the same move through.
    struct Case {
        int16_t to;
        uint32_t gap;
        PSXMotionTolerance tol;
        uint32_t pairs;
    };
    const Case cases[] = {
        {120, 1, {10, 0}, 0}, {120, 2, {10, 0}, 1}, {120, 2, {0, 0}, 1}, {108, 1, {10, 0}, 1},
    };
    for (const Case& c : cases) {
        // The cases share one set and restart at frame 1, so the last case's frames must be
        // dropped or they could take part in pairing.
        psx_motion_invalidate(set);
        put3(kA, 100, 0, 0);
        psx_motion_begin(set, 1);
        psx_motion_track(set, PSX_MOTION_VEC16, kA, 1);
        put3(kA, c.to, 0, 0);
        psx_motion_begin(set, 1 + c.gap);
        psx_motion_track(set, PSX_MOTION_VEC16, kA, 1);
        PSXMotionStats st{};
        EXPECT_EQ(psx_motion_prepare(set, &c.tol, &st), c.pairs) << c.to << " gap " << c.gap;
        // The entry has a partner in both outcomes, so without a pair it counts as rejected, not
        // unmatched.
        EXPECT_EQ(st.rejected, 1u - c.pairs);
    }
    // angles: 20 degrees allowed, a 30-degree step is refused
    psx_motion_invalidate(set);
    put3(kB, 0, 0, 0);
    psx_motion_begin(set, 1);
    psx_motion_track(set, PSX_MOTION_ANGLES, kB, 1);
    // 3755 is 341 units back from 0 across the wrap, about 29.97 degrees and over the limit of 20.
    put3(kB, 4096 - 341, 0, 0);
    psx_motion_begin(set, 2);
    psx_motion_track(set, PSX_MOTION_ANGLES, kB, 1);
    const PSXMotionTolerance tol{0, 20 * kPi / 180};
    EXPECT_EQ(psx_motion_prepare(set, &tol, nullptr), 0u);
}

TEST_F(MotionSet, FullBufferRefusesAndKeeps)
{
    PSXMotionSet* small = psx_motion_set_create(2);
    psx_motion_begin(small, 1);
    EXPECT_EQ(psx_motion_track(small, PSX_MOTION_WORD, kA, 1), 1);
    EXPECT_EQ(psx_motion_track(small, PSX_MOTION_WORD, kB, 1), 1);
    // The third entry is refused with 0 and the first two stay, as the count of 2 below confirms.
    EXPECT_EQ(psx_motion_track(small, PSX_MOTION_WORD, kB + 4, 1), 0);
    EXPECT_EQ(psx_motion_track(small, 8, kA, 1), 0);
    PSXMotionStats st{};
    psx_motion_prepare(small, nullptr, &st);
    EXPECT_EQ(st.entries, 2u);
    psx_motion_set_destroy(small);
    EXPECT_EQ(psx_motion_set_create(0), nullptr);
}

TEST(MotionIdentity, FnvOverTwelveBytes)
{
    EXPECT_EQ(psx_motion_identity(0, 0, 0), 0xE23C62B5u);
    EXPECT_EQ(psx_motion_identity(1, 2, 0xDEADBEEFu), 0x89BFD708u);
    // The hash depends on the order of its arguments, so swapping the first two must give another
    // identity, which a plain sum or XOR would not.
    EXPECT_NE(psx_motion_identity(2, 1, 0xDEADBEEFu), psx_motion_identity(1, 2, 0xDEADBEEFu));
}

} // namespace
