// The precision layer's value model (address mapping, retagging, the
// generation and suppression), the GPU's precise-vertex queries with their
// windows and tolerance, and checkpoints with exact rollback.
#include "pgxp_test_support.h"

using namespace pgxptest;

namespace {

constexpr uint32_t kWord = 0x80001000u;
constexpr uint32_t kNative = (50u << 16) | 100u;  // y 50, x 100

using PgxpModel = PgxpTest;

TEST_F(PgxpModel, OneRamWordHasOneShadowInEverySegmentAndMirror) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    // The five addresses are the user, cached and uncached views of one RAM word, its mirror 2 MB
    // up, and the last byte of the word; the segment bits, the mirror bit and the two low bits
    // make no difference.
    for (uint32_t a : {0x00001000u, 0x80001000u, 0xA0001000u, 0x00201000u, 0x80001003u}) {
        const Shadow s = word_shadow(a);
        EXPECT_EQ(s.live, 1) << std::hex << a;
        EXPECT_EQ((uint32_t)s.tag, kNative) << std::hex << a;
        EXPECT_EQ(s.x, fx(100.25));
    }
    seed_word(0x1F800010u, 7, 0, 0);
    EXPECT_EQ(word_shadow(0x1F800010u).live, 1) << "scratchpad";
    Shadow io;
    EXPECT_EQ(pgxp_debug_shadow(0, 0x1F801810u, &io.live, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << "I/O words have no shadow";
}

TEST_F(PgxpModel, CopyingRetagsTheSourceHalfByHalf) {
    struct Case {
        uint32_t stored;
        int flags;
    } cases[] = {
        {kNative, 0x07},            // unchanged: everything kept
        {kNative ^ 0x10000u, 0x01}, // high half changed: y, depth lost
        {kNative ^ 0x1u, 0x02},     // low half changed: x, depth lost
        {kNative ^ 0x10001u, 0x00},
    };
    // Each half is compared on its own: ^ 0x10000 turns y 50 into 51, ^ 1 turns x 100 into 101.
    // The depth belongs to the whole word, so one changed half is enough to lose it. The register
    // is seeded again for each row.
    for (const Case& c : cases) {
        seed_reg(9, kNative, fx(100.25), fx(50.5), 0x123);
        store(I(SW, 0, 9, 0), kWord, c.stored);
        const Shadow s = word_shadow(kWord);
        EXPECT_EQ(s.flags, c.flags) << std::hex << c.stored;
        EXPECT_EQ((uint32_t)s.tag, c.stored);
    }
}

TEST_F(PgxpModel, HostAndDmaWritesInvalidateOnlyWhileActive) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    pgxp_set_enabled(0);
    const uint32_t gen = pgxp_test_generation();
    // Neither call may move the generation while the layer is off. The enable then adds one, which
    // makes the first shadow stale, so the word is seeded again before the invalidation that has
    // to take effect.
    pgxp_invalidate_word(kWord + 3);
    store(I(SW, 0, 9, 0), kWord, 1);
    pgxp_set_enabled(1);
    EXPECT_EQ(pgxp_test_generation(), gen + 1) << "the enable starts a new generation";
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    pgxp_invalidate_word(kWord + 3);  // a 1-byte store to the word's last byte
    EXPECT_EQ(word_shadow(kWord).live, 0);
}

TEST_F(PgxpModel, GenerationBumpsOncePerChangeAndSuppressionDefersIt) {
    uint32_t gen = pgxp_test_generation();
    pgxp_set_enabled(1);
    EXPECT_EQ(pgxp_test_generation(), gen) << "enabling while on";
    pgxp_set_projection_tracking(0);
    EXPECT_EQ(pgxp_test_generation(), gen) << "same tracking value";
    pgxp_set_projection_tracking(1);
    EXPECT_EQ(pgxp_test_generation(), ++gen);
    pgxp_set_projection_tracking(0);
    ++gen;

    pgxp_suppress_begin();
    pgxp_suppress_begin();
    EXPECT_FALSE(pgxp_active());
    // Two invalidations under two open scopes add up to one pending bump, which is applied when
    // the outermost scope ends.
    pgxp_invalidate_all();
    pgxp_invalidate_all();
    pgxp_suppress_end();
    EXPECT_EQ(pgxp_test_generation(), gen);
    EXPECT_FALSE(pgxp_active()) << "only the outermost end reactivates";
    pgxp_suppress_end();
    EXPECT_EQ(pgxp_test_generation(), gen + 1);
    EXPECT_TRUE(pgxp_active());
    pgxp_suppress_end();  // unbalanced end: nothing
    EXPECT_EQ(pgxp_test_suppress_depth(), 0u);
}

TEST_F(PgxpModel, GenerationWrapClearsEveryBank) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    pgxp_test_set_generation(0xFFFFFFFFu);
    // The word is seeded again because the first seed belongs to the generation before the jump.
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    ASSERT_EQ(word_shadow(kWord).live, 1);
    pgxp_invalidate_all();
    // The count restarts at 1. Records left from the first generations could match the reused
    // numbers and come back to life, so a wrap has to zero the banks, registers included.
    EXPECT_EQ(pgxp_test_generation(), 1u);
    const Shadow s = word_shadow(kWord);
    EXPECT_EQ(s.live, 0);
    EXPECT_EQ(s.tag, 0) << "cleared, not just stale";
    EXPECT_EQ(reg_shadow(8).tag, 0);
}

// ---- precise vertices for the GPU ----

using PgxpVertex = PgxpTest;

struct VertexCase {
    const char* name;
    double x;          // precise x of the shadow (y is 50.25)
    uint32_t low;      // the word's low half
    int32_t gx;        // x the GPU decoded
    float tolerance;
    int preserve;
    int expect;
    uint64_t PGXPStats::*counter;
};

TEST_F(PgxpVertex, WindowAndToleranceDecideEachVertex) {
    // The strict window drops 103.2 because its whole pixel is 3 away from 100. The wide one lets
    // it through, and then the distance of 3.2 fails a tolerance of 0.5 unless a negative
    // tolerance switches that test off. 100.75 passes or fails purely by its 0.75.
    const VertexCase cases[] = {
        {"quarter pixel", 100.25, 100, 100, 0.5f, 0, 2, &PGXPStats::dataflow_hit},
        {"fraction beyond tolerance", 100.75, 100, 100, 0.5f, 0, 0, &PGXPStats::tolerance_reject},
        {"tolerance 0.75", 100.75, 100, 100, 0.75f, 0, 2, &PGXPStats::dataflow_hit},
        {"tolerance off", 100.75, 100, 100, -1.0f, 0, 2, &PGXPStats::dataflow_hit},
        {"outside the strict window", 103.2, 100, 100, 0.5f, 0, 0, &PGXPStats::trunc_reject},
        {"wide window, then tolerance", 103.2, 100, 100, 0.5f, 1, 0, &PGXPStats::tolerance_reject},
        {"wide window, tolerance off", 103.2, 100, 100, -1.0f, 1, 2, &PGXPStats::dataflow_hit},
        {"11-bit wrap", 2053.25, 2048 + 5, 5, 0.5f, 0, 2, &PGXPStats::dataflow_hit},
    };
    for (const VertexCase& c : cases) {
        SCOPED_TRACE(c.name);
        pgxp_set_tolerance(c.tolerance);
        pgxp_set_preserve_projection(c.preserve);
        const uint32_t word = (50u << 16) | c.low;
        seed_word(kWord, word, fx(c.x), fx(50.25), 0x40);
        PGXPStats before, after;
        pgxp_get_stats(&before);
        int32_t x = 0, y = 0;
        uint16_t z = 7;
        const int kind = pgxp_get_precise_vertex(kWord, word, c.gx, 50, &x, &y, &z);
        pgxp_get_stats(&after);
        EXPECT_EQ(kind, c.expect);
        EXPECT_EQ(after.*c.counter - before.*c.counter, 1u);
        // Runs after the second snapshot, so the counter check above sees the real query alone.
        EXPECT_EQ(pgxp_probe_precise_vertex(kWord, word, c.gx, 50), c.expect) << "probe agrees";
        if (kind == 2) {
            // The result moves with the GPU's decoded x: for the wrap case 2053.25 + (5 - 2053) =
            // 5.25.
            EXPECT_EQ(x, fx(c.x) + (c.gx - (int32_t)c.low) * 65536);
            EXPECT_EQ(y, fx(50.25));
            EXPECT_EQ(z, 0x40);
        } else {
            EXPECT_EQ(x, c.gx << 16);
            EXPECT_EQ(y, 50 << 16);
            EXPECT_EQ(z, c.counter == &PGXPStats::tolerance_reject ? 0x40 : 0) << "a tolerance reject keeps the depth";
        }
    }
}

TEST_F(PgxpVertex, LooseHalfIsMeasuredToItsInterval) {
    // CPU mode: a halfword register with scalar 101.5 stored as native 100
    pgxp_set_cpu_mode(1);
    seed_scalar(9, 100, 101.5);
    store(I(SW, 0, 9, 0), kWord, 100);
    // 101.5 is 1.5 above the stored 100, hence the loose flag 0x10. The query accepts it at the
    // tolerance in force and rejects it at 0.25, which fits a distance of 0.5 measured from 101,
    // the end of the loose interval.
    ASSERT_EQ(word_shadow(kWord).flags, 0x13);
    int32_t x, y;
    uint16_t z;
    EXPECT_EQ(pgxp_get_precise_vertex(kWord, 100, 100, 0, &x, &y, &z), 2);
    EXPECT_EQ(x, fx(101.5));
    pgxp_set_tolerance(0.25f);
    EXPECT_EQ(pgxp_get_precise_vertex(kWord, 100, 100, 0, &x, &y, &z), 0);
}

TEST_F(PgxpVertex, MismatchesFallBackToTheCacheOrNative) {
    seed_reg(9, kNative, fx(100.25), fx(50.5), 0x123);
    store(I(SW, 0, 9, 0), kWord, kNative ^ 0x10000u);  // flags 0x01 only
    PGXPStats before, after;
    pgxp_get_stats(&before);
    int32_t x, y;
    uint16_t z;
    // The store kept x alone, since 51 replaced 50 in the high half. The query needs both halves,
    // so it counts a mismatch and answers 0.
    EXPECT_EQ(pgxp_get_precise_vertex(kWord, kNative ^ 0x10000u, 100, 51, &x, &y, &z), 0);
    EXPECT_EQ(pgxp_get_precise_vertex(0xFFFFFFFFu, kNative, 100, 50, &x, &y, &z), 0);
    pgxp_get_stats(&after);
    EXPECT_EQ(after.value_mismatch - before.value_mismatch, 1u) << "no shadow to mismatch at 0xFFFFFFFF";
    EXPECT_EQ(after.native - before.native, 2u);
    EXPECT_EQ(after.lookups - before.lookups, 2u);
}

TEST_F(PgxpVertex, WordLoadsRecordEveryMiss) {
    const PGXPWordMiss* ring;
    uint32_t cap;
    const uint64_t n0 = pgxp_word_miss_ring(&ring, &cap);
    EXPECT_EQ(cap, 8192u);
    seed_word(kWord, kNative, fx(100.25), fx(50.5));  // no depth
    int32_t x = 0, y = 0;
    uint16_t z = 1;
    EXPECT_EQ(pgxp_load_precise_word(kWord, kNative, &x, &y, &z), 0);
    EXPECT_EQ(x, fx(100.25)) << "written before the depth miss";
    EXPECT_EQ(z, 0);
    EXPECT_EQ(pgxp_load_precise_word(kWord, kNative + 1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(pgxp_load_precise_word(0x1F801810u, 0, nullptr, nullptr, nullptr), 0);
    seed_word(kWord, kNative, fx(100.25), fx(50.5), 9);
    EXPECT_EQ(pgxp_load_precise_word(kWord, kNative, nullptr, nullptr, &z), 1);
    EXPECT_EQ(z, 9);
    ASSERT_EQ(pgxp_word_miss_ring(&ring, &cap), n0 + 3);
    // Reasons in call order: 4 for a matching record without depth, 2 for a live record of another
    // word, 1 for an address with no shadow. The fourth call succeeds and adds no entry.
    const uint8_t reasons[] = {4, 2, 1};
    // n0 is a running total, and masking with 8191 turns it into an index into the 8192 entries.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ring[(n0 + i) & 8191].reason, reasons[i]);
    EXPECT_EQ(ring[(n0 + 1) & 8191].live, 1);
}

// ---- checkpoints ----

using PgxpCheckpoint = PgxpTest;

void expect_same(const Shadow& a, const Shadow& b) {
    EXPECT_EQ(a.live, b.live);
    EXPECT_EQ(a.tag, b.tag);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST_F(PgxpCheckpoint, RollbackRestoresWordsRegistersAndGenerationExactly) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5), 3);
    seed_word(kWord + 4, 5, 0, 0);
    const Shadow w0 = word_shadow(kWord), w1 = word_shadow(kWord + 4), r8 = reg_shadow(8);
    const uint32_t gen = pgxp_test_generation();
    pgxp_checkpoint_begin();
    // Three writes to one word inside one checkpoint: the last tag is 0x00070009, but the rollback
    // must bring back the record from before the first write, not an intermediate one. Seeding
    // goes through r8, so that register changes too.
    for (int i = 0; i < 3; ++i) seed_word(kWord, 0x00070007u + i, fx(7.5), fx(7.5));
    pgxp_invalidate_word(kWord + 4);
    pgxp_checkpoint_begin();  // nested: changes stay until the outermost rollback
    seed_word(kWord + 8, 1, 0, 0);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(word_shadow(kWord + 8).live, 1);
    EXPECT_EQ((uint32_t)word_shadow(kWord).tag, 0x00070009u);
    // No matching end follows: the rollback itself returns the suppression depth to 0 and drops
    // the invalidation still pending.
    pgxp_suppress_begin();
    pgxp_invalidate_all();
    pgxp_checkpoint_rollback();
    expect_same(word_shadow(kWord), w0);
    expect_same(word_shadow(kWord + 4), w1);
    expect_same(reg_shadow(8), r8);
    EXPECT_EQ(word_shadow(kWord + 8).live, 0);
    EXPECT_EQ(pgxp_test_generation(), gen) << "the deferred invalidation is undone";
    EXPECT_EQ(pgxp_test_suppress_depth(), 0u);
    EXPECT_TRUE(pgxp_active());
}

TEST_F(PgxpCheckpoint, RollbackInsideSuppressionKeepsTrackingOff) {
    pgxp_suppress_begin();
    pgxp_checkpoint_begin();
    pgxp_checkpoint_rollback();
    // The scope was opened before the checkpoint, so the rollback restores a depth of 1, not 0.
    EXPECT_EQ(pgxp_test_suppress_depth(), 1u);
    EXPECT_FALSE(pgxp_active()) << "the open scope still suppresses";
    pgxp_suppress_end();
    EXPECT_TRUE(pgxp_active());
}

TEST_F(PgxpCheckpoint, WrapInsideACheckpointEndsWithAFreshGeneration) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    pgxp_test_set_generation(0xFFFFFFFFu);
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    pgxp_checkpoint_begin();
    pgxp_invalidate_all();  // wraps: everything cleared, the log no longer describes it
    pgxp_checkpoint_rollback();
    // The rollback can't restore this word, so it must not return to the old generation number
    // either.
    EXPECT_NE(pgxp_test_generation(), 0xFFFFFFFFu);
    EXPECT_EQ(word_shadow(kWord).live, 0);
}

TEST_F(PgxpCheckpoint, CapturedShadowsRestoreOnlyInsideTheirCheckpoint) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5), 3);
    PGXPCapturedWord old_gen;
    ASSERT_EQ(pgxp_capture_word_shadow(kWord, kNative, &old_gen), 1);
    EXPECT_EQ(old_gen.address, 0x1000u);
    EXPECT_EQ(old_gen.live, 1u);
    EXPECT_EQ(pgxp_restore_word_shadow(kWord, kNative, &old_gen), 0) << "outside a checkpoint";
    // Moves to a new generation before the checkpoint opens, so the refusal below is due to the
    // record's age and not to the lack of a checkpoint.
    pgxp_invalidate_all();
    pgxp_checkpoint_begin();
    EXPECT_EQ(pgxp_restore_word_shadow(kWord, kNative, &old_gen), 0) << "older generation";
    seed_word(kWord, kNative, fx(100.25), fx(50.5), 3);
    PGXPCapturedWord rec;
    ASSERT_EQ(pgxp_capture_word_shadow(kWord, kNative, &rec), 1);
    pgxp_invalidate_word(kWord);
    EXPECT_EQ(pgxp_restore_word_shadow(kWord, kNative + 1, &rec), 0) << "another word";
    EXPECT_EQ(pgxp_restore_word_shadow(kWord + 4, kNative, &rec), 0) << "another address";
    EXPECT_EQ(pgxp_restore_word_shadow(kWord, kNative, &rec), 1);
    EXPECT_EQ(word_shadow(kWord).x, fx(100.25));
    EXPECT_EQ(pgxp_restore_relocated_word_shadow(kWord + 4, kNative, &rec), 1);
    EXPECT_EQ(word_shadow(kWord + 4).live, 1);
    pgxp_checkpoint_rollback();
    EXPECT_EQ(word_shadow(kWord + 4).live, 0);
}

TEST_F(PgxpCheckpoint, ProjectiveScopeForcesPgxpAndCpuModeForItsLifetime) {
    pgxp_set_enabled(0);
    // The scope is zeroed before its first use. While it is open a second begin on it returns 0,
    // and the end puts the enable and the CPU mode back to their earlier values, here both 0.
    PGXPProjectiveScope sc{};
    ASSERT_EQ(pgxp_projective_scope_begin(&sc), 1);
    EXPECT_EQ(pgxp_projective_scope_begin(&sc), 0) << "already open";
    EXPECT_TRUE(pgxp_active());
    EXPECT_EQ(pgxp_cpu_mode(), 1u);
    pgxp_projective_scope_end(&sc);
    EXPECT_EQ(pgxp_enabled(), 0u);
    EXPECT_EQ(pgxp_cpu_mode(), 0u);
    EXPECT_FALSE(pgxp_active());
}

TEST_F(PgxpCheckpoint, NotesCountAndRingsStamp) {
    PGXPStats a, b;
    pgxp_get_stats(&a);
    // The argument is the number of precise vertices: 0 counts as native, 1 and 2 as mixed, 3 and
    // 4 as precise.
    for (int n : {0, 1, 2, 3, 4}) pgxp_note_triangle(n);
    pgxp_note_rect_bypass(1);
    pgxp_note_rect_bypass(0);
    pgxp_get_stats(&b);
    EXPECT_EQ(b.tri_native - a.tri_native, 1u);
    EXPECT_EQ(b.tri_mixed - a.tri_mixed, 2u);
    EXPECT_EQ(b.tri_precise - a.tri_precise, 2u);
    EXPECT_EQ(b.rect_bypass - a.rect_bypass, 1u);
    EXPECT_EQ(b.rect_partial - a.rect_partial, 1u);

    PGXPTriangleRecord t{};
    t.body[0] = 0x42;
    const PGXPTriangleRecord* ring;
    uint32_t cap;
    const uint64_t n0 = pgxp_tri_ring(&ring, &cap);
    pgxp_checkpoint_begin();
    pgxp_note_triangle_detail(&t);
    // The ring is outside the rollback: the entry stays, with checkpoint 1 stamped on it and the
    // total before the call as its sequence.
    pgxp_checkpoint_rollback();
    ASSERT_EQ(pgxp_tri_ring(&ring, &cap), n0 + 1);
    EXPECT_EQ(ring[n0 & (cap - 1)].sequence, n0);
    EXPECT_EQ(ring[n0 & (cap - 1)].checkpoint, 1);
    EXPECT_EQ(ring[n0 & (cap - 1)].body[0], 0x42);

    const PGXPStoreRecord* stores;
    const uint64_t s0 = pgxp_store_ring(&stores, &cap);
    ASSERT_NE(stores, nullptr);
    EXPECT_EQ(cap, 0x40000u);
    // Seeding a word performs one SW from r8, which is the single entry found here; 0x2B is the
    // MIPS opcode of SW.
    seed_word(kWord, kNative, fx(100.25), fx(50.5));
    ASSERT_EQ(pgxp_store_ring(&stores, &cap), s0 + 1);
    const PGXPStoreRecord& r = stores[s0 & (cap - 1)];
    EXPECT_EQ(r.op, 0x2B);
    EXPECT_EQ(r.reg, 8);
    EXPECT_EQ(r.src_live, 1);
    EXPECT_EQ(r.dst_flags, 0x03);
    EXPECT_EQ(r.x, fx(100.25));
}

}  // namespace
