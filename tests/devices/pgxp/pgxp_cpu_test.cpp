// Shadows through interpreted loads, stores, coprocessor moves and CPU
// arithmetic, driven through the hooks as the interpreter calls them.
#include "pgxp_test_support.h"

using namespace pgxptest;

namespace {

constexpr uint32_t kWord = 0x80002000u;
// The high half is y 50 and the low half is x 100, so a shadow of (100.25, 50.5) agrees with this
// word in both halves. In the flags checked below, 0x01 vouches for x, 0x02 for y and 0x04 for the
// depth.
constexpr uint32_t kNative = (50u << 16) | 100u;

using PgxpMoves = PgxpTest;

TEST_F(PgxpMoves, WordLoadsCopyTheShadowAndPartialLoadsArePlain) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5), 0x77);
    load(I(LW, 0, 9, 0), kWord, kNative);
    Shadow r = reg_shadow(9);
    EXPECT_EQ(r.flags, 0x07);
    EXPECT_EQ(r.x, fx(100.25));
    EXPECT_EQ(r.z, 0x77);
    load(I(LWL, 0, 10, 3), kWord + 3, kNative);
    EXPECT_EQ(reg_shadow(10).flags, 0x07) << "LWL of the whole word is LW";
    load(I(LB, 0, 12, 0), kWord, 100);
    r = reg_shadow(12);
    EXPECT_EQ(r.live, 1);
    EXPECT_EQ(r.flags, 0);
    load(I(LH, 0, 13, 0), kWord, 100);
    r = reg_shadow(13);
    EXPECT_EQ(r.flags, 0x03);
    EXPECT_EQ(r.x, fx(100.25)) << "the low half's precise value";
    load(I(LH, 0, 13, 2), kWord + 2, 50);
    EXPECT_EQ(reg_shadow(13).x, fx(50.5)) << "the high half's";
    load(I(LW, 0, 0, 0), kWord, kNative);
    EXPECT_EQ(reg_shadow(0).live, 0) << "register 0 never gets a shadow";
    // The XOR turns the high half from 50 into 51 while the low half stays 100, so just x keeps
    // its flag. This load must come last, because it also strips y and depth from the word that
    // the loads above rely on.
    load(I(LW, 0, 11, 0), kWord, kNative ^ 0x10000u);
    EXPECT_EQ(reg_shadow(11).flags, 0x01) << "the word changed in its high half";
    EXPECT_EQ(word_shadow(kWord).flags, 0x01) << "the word's shadow is retagged too";
}

TEST_F(PgxpMoves, StoresMergeHalvesAndBytes) {
    seed_word(kWord, kNative, fx(100.25), fx(50.5), 0x77);
    load(I(LB, 0, 9, 0), 0, 3);  // r9: plain
    store(I(SH, 0, 9, 2), kWord + 2, 3);
    Shadow w = word_shadow(kWord);
    EXPECT_EQ(w.flags, 0x01) << "the low half keeps its precise value";
    EXPECT_EQ((uint32_t)w.tag, (3u << 16) | 100u);
    // 100 is 0x64 and fits in the low byte, so the merged low half is 0x00AB. Replacing one byte
    // of a half spoils the precise value of that half, and the last flag goes.
    store(I(SB, 0, 9, 0), kWord, 0xAB);
    w = word_shadow(kWord);
    EXPECT_EQ((uint32_t)w.tag, (3u << 16) | 0xABu);
    EXPECT_EQ(w.flags, 0x00);

    // Once the word is invalidated its old tag no longer counts: the untouched low half becomes 0,
    // not the 0xAB stored above.
    pgxp_invalidate_word(kWord);
    store(I(SH, 0, 9, 2), kWord + 2, 0x1234);
    w = word_shadow(kWord);
    EXPECT_EQ(w.live, 1);
    EXPECT_EQ((uint32_t)w.tag, 0x12340000u) << "a stale word starts from 0";

    seed_reg(10, kNative, fx(100.25), fx(50.5));
    store(I(SH, 0, 10, 2), kWord + 2, 100);
    w = word_shadow(kWord);
    EXPECT_EQ(w.flags, 0x02);
    EXPECT_EQ(w.y, fx(100.25)) << "the register's low half, stored high";

    store(I(SWL, 0, 10, 1), kWord + 1, kNative);
    EXPECT_EQ(word_shadow(kWord).live, 0) << "a partial word store";
    // The byte load gives r11 a plain record and the invalidation then makes it stale, so the
    // store has no current source record to copy and still has to leave a live one for the word.
    load(I(LB, 0, 11, 0), 0, 0);
    pgxp_invalidate_all();
    store(I(SW, 0, 11, 0), kWord, 5);
    w = word_shadow(kWord);
    EXPECT_EQ(w.live, 1);
    EXPECT_EQ(w.flags, 0) << "a stale register stores a plain record";
}

TEST_F(PgxpMoves, CpuModeStoresPreciseScalars) {
    pgxp_set_cpu_mode(1);
    struct Case {
        double scalar;
        int flags;
    } cases[] = {{12.75, 0x03}, {13.5, 0x13}, {14.5, 0x03}};
    // The stored word is 12 each time. A scalar of 12.75 lies within one of it and gives plain
    // 0x03; 13.5 is 1.5 away and gains the 0x10 mark of a loose low half; 14.5 is 2.5 away, too
    // far for the scalar path, and loses the mark.
    for (const Case& c : cases) {
        seed_scalar(9, 12, c.scalar);
        store(I(SW, 0, 9, 0), kWord, 12);
        const Shadow w = word_shadow(kWord);
        EXPECT_EQ(w.flags, c.flags) << c.scalar;
        EXPECT_EQ(w.x, fx(c.scalar)) << "from the scalar, or for 14.5 the halves copy";
        EXPECT_EQ(w.y, 0);
    }
}

TEST_F(PgxpMoves, CoprocessorMovesCarryShadowsBothWays) {
    cop2(MTC2(0, 9), 0);
    Shadow s;
    pgxp_debug_shadow(2, 9, &s.live, &s.tag, &s.flags, &s.x, &s.y, &s.z);
    EXPECT_EQ(s.live, 1);
    EXPECT_EQ(s.tag, 0);

    seed_reg(9, kNative, fx(100.25), fx(50.5));
    cop2(CTC2(9, 5), kNative);
    cop2(CFC2(10, 5), kNative);
    EXPECT_EQ(reg_shadow(10).flags, 0) << "CFC2 outside CPU mode is plain";

    seed_word(kWord, kNative, fx(100.25), fx(50.5), 0x33);
    cop2(I(LWC2, 0, 14, 0), kNative, kWord);
    uint32_t tag;
    int32_t x;
    uint8_t live;
    pgxp_test_get_gte_sxy(3, &tag, &x, nullptr, nullptr, &live);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(tag, kNative);
    EXPECT_EQ(x, fx(100.25)) << "SXYP mirrors SXY2";

    cop2(I(SWC2, 0, 14, 4), kNative, kWord + 4);
    EXPECT_EQ(word_shadow(kWord + 4).x, fx(100.25));
    EXPECT_EQ(word_shadow(kWord + 4).flags, 0x07);
}

// ---- arithmetic ----

using PgxpAlu = PgxpTest;

TEST_F(PgxpAlu, HalvesFollowOffsetsMasksAndShifts) {
    pgxp_set_cpu_mode(1);
    struct Case {
        const char* name;
        uint32_t insn;
        uint32_t before, after;  // native value of r9, result in r10
        uint32_t a, b;           // the hook's operands
        int flags;
        double x, y;
    } cases[] = {
        {"ADDIU +8", I(ADDIU, 9, 10, 8), kNative, kNative + 8, kNative, 8, 0x03, 108.25, 50.5},
        {"ADDIU carrying into the high half", I(ADDIU, 9, 10, 8), 0x0032FFFCu, 0x00330004u, 0x0032FFFCu, 8, 0, 0, 0},
        {"ANDI 0xFFFF", I(ANDI, 9, 10, 0xFFFF), kNative, 100, kNative, 0xFFFF, 0x03, 100.25, 0},
        {"SRA 16", R(F_SRA, 0, 9, 10, 16), kNative, 50, kNative, 16, 0x03, 50.5, 0},
        {"OR with r0", R(F_OR, 9, 0, 10), kNative, kNative, kNative, 0, 0x03, 100.25, 50.5},
        {"SLT", R(F_SLT, 9, 0, 10), kNative, 0, 0, 0, 0, 0, 0},
        {"LUI", I(LUI, 0, 10, 0x1234), 0, 0x12340000u, 0, 0, 0x03, 0, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each half gets its own fraction, .25 for x and .5 for y, so a mix-up of halves shows in
        // the result. For 0x0032FFFC the low half is -4; adding 8 carries and makes the high half
        // 51, and the expected flags drop to 0.
        seed_reg(9, c.before, fx((int16_t)(c.before & 0xFFFFu) + 0.25), fx((int16_t)(c.before >> 16) + 0.5));
        alu(c.insn, c.after, c.a, c.b);
        const Shadow r = reg_shadow(10);
        EXPECT_EQ(r.live, 1);
        EXPECT_EQ((uint32_t)r.tag, c.after);
        EXPECT_EQ(r.flags, c.flags);
        if (c.flags) {
            EXPECT_EQ(r.x, fx(c.x));
            EXPECT_EQ(r.y, fx(c.y));
        }
    }
}

TEST_F(PgxpAlu, MemoryOnlyModeCopiesButDoesNotAdd) {
    seed_reg(9, kNative, fx(100.25), fx(50.5));
    alu(R(F_OR, 9, 0, 10), kNative, kNative, 0);
    EXPECT_EQ(reg_shadow(10).flags, 0x03);
    // ADDU with r0 yields the same native value as the OR above, but outside CPU mode it is not
    // treated as a copy.
    alu(R(F_ADDU, 9, 0, 11), kNative, kNative, 0);
    EXPECT_EQ(reg_shadow(11).flags, 0x00);
    alu(I(ADDIU, 9, 12, 8), kNative + 8, kNative, 8);
    EXPECT_EQ(reg_shadow(12).flags, 0x00);
}

TEST_F(PgxpAlu, LeftShiftOfALooseLowHalfKeepsItLoose) {
    pgxp_set_cpu_mode(1);
    seed_scalar(9, 100, 101.5);
    store(I(SW, 0, 9, 0), kWord, 100);
    ASSERT_EQ(word_shadow(kWord).flags, 0x13);
    load(I(LW, 0, 9, 0), kWord, 100);
    // The shift by 16 moves the low half into y, so its loose mark moves from 0x10 to 0x20 and x
    // becomes an exact 0.
    alu(R(F_SLL, 0, 9, 10, 16), 100u << 16, 100, 16);
    const Shadow r = reg_shadow(10);
    EXPECT_EQ(r.flags, 0x23);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, fx(101.5));
}

// The scalar a register carries shows when it is stored in CPU mode.
Shadow stored_scalar(uint32_t reg, uint32_t value) {
    store(I(SW, 0, reg, 0), kWord, value);
    return word_shadow(kWord);
}

TEST_F(PgxpAlu, ScalarsSurviveOnlyExactArithmetic) {
    pgxp_set_cpu_mode(1);
    seed_scalar(9, 1, 1.5);
    seed_scalar(10, 2, 2.25);
    // The arguments after the instruction are HI 0, LO 2 and the operands 1 and 2. The precise
    // product goes to LO, and MFLO carries it to r11; 3.375 is 1.375 above native 2, hence the
    // loose flag.
    pgxp_cpu_muldiv(nullptr, R(F_MULT, 9, 10, 0), 0, 2, 1, 2);
    alu(R(F_MFLO, 0, 0, 11), 2, 2, 0);
    Shadow w = stored_scalar(11, 2);
    EXPECT_EQ(w.flags, 0x13) << "1.5 x 2.25 = 3.375 for native 2";
    EXPECT_EQ(w.x, fx(3.375));

    seed_scalar(9, 0xFFFFFFF6u, -10.5);
    // -10.5 / 4 is -2.625, and the native shift of -10 rounds down to -3, so the scalar still lies
    // within one of the result.
    alu(R(F_SRA, 0, 9, 12, 2), 0xFFFFFFFDu, 0xFFFFFFF6u, 2);
    w = stored_scalar(12, 0xFFFFFFFDu);
    EXPECT_EQ(w.flags, 0x03);
    EXPECT_EQ(w.x, fx(-2.625));

    seed_scalar(9, 0xFFFFFFF6u, -10.5);
    alu(R(F_SRL, 0, 9, 12, 2), 0x3FFFFFFDu, 0xFFFFFFF6u, 2);
    EXPECT_EQ(stored_scalar(12, 0x3FFFFFFDu).flags, 0) << "SRL of a negative value";

    for (uint32_t insn : {R(F_DIV, 9, 0, 0), R(F_MULTU, 9, 13, 0)}) {
        seed_scalar(9, 1, 1.5);
        seed_reg(13, 0x80000000u, 0, 0);
        // Bits 16 to 20 name the second operand register: 0 picks the divide by r0, 13 the
        // unsigned multiply by r13 with its top bit set. Both report LO 7, and neither may leave a
        // scalar for MFLO to pick up.
        pgxp_cpu_muldiv(nullptr, insn, 0, 7, 1, (insn >> 16 & 31) ? 0x80000000u : 0);
        alu(R(F_MFLO, 0, 0, 11), 7, 7, 0);
        EXPECT_EQ(stored_scalar(11, 7).flags, 0) << std::hex << insn;
    }

    seed_reg(9, 0x7FFFFFFFu, 0, 0);
    seed_scalar(10, 1, 1.5);
    alu(R(F_ADDU, 9, 10, 11), 0x80000000u, 0x7FFFFFFFu, 1);
    EXPECT_EQ(stored_scalar(11, 0x80000000u).flags, 0) << "an overflowing sum";
}

TEST_F(PgxpAlu, NothingIsTrackedWhileInactive) {
    seed_reg(9, kNative, fx(100.25), fx(50.5));
    pgxp_suppress_begin();
    alu(R(F_OR, 9, 0, 10), kNative, kNative, 0);
    store(I(SW, 0, 9, 0), kWord, kNative);
    pgxp_suppress_end();
    EXPECT_EQ(reg_shadow(10).live, 0);
    EXPECT_EQ(word_shadow(kWord).live, 0);
}

}  // namespace
