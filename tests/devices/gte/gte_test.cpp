// Geometry coprocessor register moves and their side effects, the
// canonical form of the banks and the moves on a working copy.
#include <string.h>

#include <random>

#include <gtest/gtest.h>

#include "devices/gte/gte.h"
#include "devices/gte/gte_state.h"

namespace {

// Moves values in and out of the coprocessor's data and control banks and checks what is stored,
// what reads back and which other registers change along with them. The zeroed CPU state is shared
// by the steps of one test, so later checks can rely on earlier writes. Some tests store into the
// banks directly, bypassing the moves, to show what is done on reading and what on the next write.
// The last test runs the same moves on an unpacked copy and packs it for comparison.
class Gte : public ::testing::Test {
protected:
    void SetUp() override { memset(&cpu, 0, sizeof cpu); }
    CPUState cpu;
};

TEST_F(Gte, DataRegisterWidths) {
    // 0x8001 has bit 15 set, so the three groups show up as sign-extended, zero-extended and full
    // 32-bit registers.
    for (uint32_t r : {1u, 3u, 5u, 8u}) {
        gte_write_data(&cpu, r, 0x12348001u);
        EXPECT_EQ(cpu.gte_data[r], 0xFFFF8001u) << r;
        EXPECT_EQ(gte_read_data(&cpu, r), 0xFFFF8001u) << r;
    }
    for (uint32_t r : {7u, 16u, 17u, 18u, 19u}) {
        gte_write_data(&cpu, r, 0x12348001u);
        EXPECT_EQ(gte_read_data(&cpu, r), 0x8001u) << r;
    }
    for (uint32_t r : {0u, 2u, 4u, 6u, 20u, 24u, 27u}) {
        gte_write_data(&cpu, r, 0x12348001u);
        EXPECT_EQ(gte_read_data(&cpu, r), 0x12348001u) << r;
    }
    // Index 32 is past the bank: the write must be dropped and the read give 0.
    gte_write_data(&cpu, 32, 5);
    EXPECT_EQ(gte_read_data(&cpu, 32), 0u);
}

TEST_F(Gte, ScreenFifoPushAndMirror) {
    gte_write_data(&cpu, 12, 0x00010001u);
    gte_write_data(&cpu, 13, 0x00020002u);
    gte_write_data(&cpu, 14, 0x00030003u);
    EXPECT_EQ(gte_read_data(&cpu, 15), 0x00030003u) << "SXYP reads SXY2";
    // Writing SXYP pushes: 12 takes 13, 13 takes 14 and 14 takes the new value. Writes to 12, 13
    // and 14 themselves replace one entry without moving the others.
    gte_write_data(&cpu, 15, 0x00040004u);
    EXPECT_EQ(gte_read_data(&cpu, 12), 0x00020002u);
    EXPECT_EQ(gte_read_data(&cpu, 13), 0x00030003u);
    EXPECT_EQ(gte_read_data(&cpu, 14), 0x00040004u);
}

TEST_F(Gte, ColourRegistersPackAndUnpackIr) {
    // Each 5-bit colour field is expanded by a shift of 7, so 1 becomes 0x80 in its IR register.
    gte_write_data(&cpu, 28, 0x7FFF8421u); // r=1, g=1, b=1 in the low 15 bits + junk
    EXPECT_EQ(gte_read_data(&cpu, 9), 0x80u);
    EXPECT_EQ(gte_read_data(&cpu, 10), 0x80u);
    EXPECT_EQ(gte_read_data(&cpu, 11), 0x80u);
    EXPECT_EQ(cpu.gte_data[28], 0x0421u);
    EXPECT_EQ(cpu.gte_data[29], 0x0421u);
    // IR writes refresh the packed colour; values clamp to 0..31.
    gte_write_data(&cpu, 9, 0x7FFF);
    gte_write_data(&cpu, 10, 0xFFFF8000u);
    gte_write_data(&cpu, 11, 0x0F80);
    // 0x7FFF >> 7 is 255 and clamps to 31, the negative IR2 clamps to 0, and 0x0F80 >> 7 is
    // exactly 31.
    EXPECT_EQ(gte_read_data(&cpu, 29), 31u | (0u << 5) | (31u << 10));
    EXPECT_EQ(gte_read_data(&cpu, 28), gte_read_data(&cpu, 29));
}

TEST_F(Gte, LeadingBitCount) {
    // The count covers the leading bits equal to bit 31, ones as well as zeros: 0xFFFF7FFF starts
    // with 16 ones and gives 16, and 0 or all ones gives 32.
    const struct { uint32_t v, n; } cases[] = {
        {0, 32}, {0xFFFFFFFFu, 32}, {1, 31}, {0x80000000u, 1}, {0x00FFFFFFu, 8}, {0xFF000000u, 8}, {0xFFFF7FFFu, 16}};
    for (const auto& c : cases) {
        gte_write_data(&cpu, 30, c.v);
        EXPECT_EQ(gte_read_data(&cpu, 31), c.n) << std::hex << c.v;
        EXPECT_EQ(cpu.gte_data[31], c.n);
    }
    gte_write_data(&cpu, 30, 0x00FFFFFFu);
    gte_write_data(&cpu, 31, 99);
    EXPECT_EQ(cpu.gte_data[31], 8u) << "a write to 31 only recomputes the count";
}

TEST_F(Gte, ControlRegisterWidthsAndFlag) {
    for (uint32_t r : {4u, 12u, 20u, 26u, 27u, 29u, 30u}) {
        gte_write_ctrl(&cpu, r, 0x0000F000u);
        EXPECT_EQ(cpu.gte_ctrl[r], 0xFFFFF000u) << r;
        EXPECT_EQ(gte_read_ctrl(&cpu, r), 0xFFFFF000u) << r;
    }
    gte_write_ctrl(&cpu, 0, 0x1234F000u);
    EXPECT_EQ(gte_read_ctrl(&cpu, 0), 0x1234F000u);
    cpu.gte_ctrl[10] = 0x0000F000u; // a pair word reads back as stored
    EXPECT_EQ(gte_read_ctrl(&cpu, 10), 0x0000F000u);
    // The low 12 bits do not stick, and bit 12 does not raise summary bit 31, whereas bit 13 in
    // the next write does.
    gte_write_ctrl(&cpu, 31, 0x00001FFFu);
    EXPECT_EQ(cpu.gte_ctrl[31], 0x00001000u) << "no error bit: bit 31 clear";
    gte_write_ctrl(&cpu, 31, 0x00002000u);
    EXPECT_EQ(cpu.gte_ctrl[31], 0x80002000u);
    gte_write_ctrl(&cpu, 31, 0x00080000u);
    EXPECT_EQ(cpu.gte_ctrl[31], 0x00080000u) << "bit 19 is not an error bit";
    gte_write_ctrl(&cpu, 31, 0x00010000u);
    EXPECT_EQ(cpu.gte_ctrl[31], 0x80010000u) << "bit 16 is";
    gte_write_ctrl(&cpu, 32, 1);
    EXPECT_EQ(gte_read_ctrl(&cpu, 32), 0u);
}

TEST_F(Gte, NclipAndAverageZ) {
    // NCLIP is twice the signed area of the triangle: 10 * 10 = 100 here, and swapping the last
    // two points turns the winding and gives -100.
    gte_write_data(&cpu, 12, (0u << 16) | 0u);   // (0,0)
    gte_write_data(&cpu, 13, (0u << 16) | 10u);  // (10,0)
    gte_write_data(&cpu, 14, (10u << 16) | 0u);  // (0,10)
    gte_execute(&cpu, 0x1400006u);
    EXPECT_EQ((int32_t)cpu.gte_data[24], 100);
    gte_write_data(&cpu, 13, (10u << 16) | 0u);
    gte_write_data(&cpu, 14, (0u << 16) | 10u);
    gte_execute(&cpu, 0x1400006u);
    EXPECT_EQ((int32_t)cpu.gte_data[24], -100);

    // 0x155 is 341, and 341 * (300 + 300 + 300) = 306900 goes to MAC0 unshifted. OTZ takes it
    // shifted right by 12, which truncates to 74.
    gte_write_ctrl(&cpu, 29, 0x155); // ZSF3 ~ 4096/3
    gte_write_data(&cpu, 17, 300);
    gte_write_data(&cpu, 18, 300);
    gte_write_data(&cpu, 19, 300);
    gte_execute(&cpu, 0x158002Du);
    EXPECT_EQ(cpu.gte_data[24], 0x155u * 900u);
    EXPECT_EQ(cpu.gte_data[7], (0x155u * 900u) >> 12);
}

TEST_F(Gte, OnlyTheSixteenBitControlRegistersReadBackSignExtended) {
    // RT33, L33, LB3, H, DQA, ZSF3, ZSF4; every other word reads as stored
    const uint32_t sign_extended = (1u << 4) | (1u << 12) | (1u << 20) | (1u << 26) | (1u << 27) | (1u << 29) |
                                   (1u << 30);
    // Stops before 31, the flag register, which has its own rules. The direct store bypasses the
    // write side, so the sign extension seen here is done by the read.
    for (uint32_t r = 0; r < 31; ++r) {
        cpu.gte_ctrl[r] = 0x1234F00Du;
        const uint32_t want = (sign_extended >> r) & 1u ? 0xFFFFF00Du : 0x1234F00Du;
        EXPECT_EQ(gte_read_ctrl(&cpu, r), want) << "control register " << r;
    }
    gte_write_ctrl(&cpu, 26, 0x00008000u);
    EXPECT_EQ(gte_read_ctrl(&cpu, 26), 0xFFFF8000u) << "H reads back negative";
}

TEST_F(Gte, MoveQuirksOfTheConsole) {
    gte_write_data(&cpu, 1, 0xFFFF8000u);
    EXPECT_EQ(gte_read_data(&cpu, 1), 0xFFFF8000u);
    gte_write_data(&cpu, 17, 0xFFFF8000u);
    EXPECT_EQ(gte_read_data(&cpu, 17), 0x00008000u);
    gte_write_data(&cpu, 7, 0xFFFF8000u);
    EXPECT_EQ(gte_read_data(&cpu, 7), 0x00008000u);

    gte_write_data(&cpu, 15, 0xA);
    gte_write_data(&cpu, 15, 0xB);
    gte_write_data(&cpu, 15, 0xC);
    EXPECT_EQ(gte_read_data(&cpu, 12), 0xAu);
    EXPECT_EQ(gte_read_data(&cpu, 13), 0xBu);
    EXPECT_EQ(gte_read_data(&cpu, 14), 0xCu);
    EXPECT_EQ(gte_read_data(&cpu, 15), 0xCu);

    gte_write_data(&cpu, 28, 0x7FFF);
    for (uint32_t r : {9u, 10u, 11u}) EXPECT_EQ(gte_read_data(&cpu, r), 0xF80u);
    EXPECT_EQ(gte_read_data(&cpu, 29), 0x7FFFu);
    // IR1 becomes -1 and its field, the low 5 bits, drops from 31 to 0: 0x7FFF - 0x1F = 0x7FE0.
    gte_write_data(&cpu, 9, 0xFFFF);
    EXPECT_EQ(gte_read_data(&cpu, 29), 0x7FE0u) << "a negative IR packs as 0";
    gte_write_data(&cpu, 29, 0);
    EXPECT_EQ(gte_read_data(&cpu, 29), 0x7FE0u) << "ORGB is read-only";

    const struct { uint32_t v, n; } lzc[] = {{0, 32}, {0xFFFFFFFFu, 32}, {0x00800000u, 8}, {0xFF7FFFFFu, 8},
                                             {1, 31}, {0x40000000u, 1}, {0xFFFFFFFEu, 31}};
    for (const auto& c : lzc) {
        gte_write_data(&cpu, 30, c.v);
        EXPECT_EQ(gte_read_data(&cpu, 31), c.n) << std::hex << c.v;
    }

    // Bits 12 and 22 do not set bit 31, while bit 14 does; with all ones written, just the low 12
    // bits are lost.
    const struct { uint32_t in, stored; } flags[] = {
        {0xFFFFFFFFu, 0xFFFFF000u}, {0x00001000u, 0x00001000u}, {0x00400000u, 0x00400000u}, {0x00004000u, 0x80004000u}};
    for (const auto& f : flags) {
        gte_write_ctrl(&cpu, 31, f.in);
        EXPECT_EQ(gte_read_ctrl(&cpu, 31), f.stored) << std::hex << f.in;
    }
}

TEST_F(Gte, EveryWriteFirstNormalisesValuesStoredBehindTheMoves) {
    cpu.gte_data[16] = 0x12340005u;  // SZ0
    cpu.gte_data[9] = 0x0001FFFFu;   // IR1 = -1
    cpu.gte_data[15] = 0xDEADBEEFu;  // SXYP out of step with SXY2
    cpu.gte_data[31] = 77;           // LZCR out of step with LZCS (0)
    cpu.gte_ctrl[27] = 0x00018000u;  // DQA
    // The write itself goes to an unrelated control register; it still has to bring both banks
    // into form, derived registers included.
    gte_write_ctrl(&cpu, 0, 0);
    EXPECT_EQ(cpu.gte_data[16], 5u);
    EXPECT_EQ(cpu.gte_data[9], 0xFFFFFFFFu);
    EXPECT_EQ(cpu.gte_data[15], cpu.gte_data[14]);
    EXPECT_EQ(cpu.gte_data[31], 32u);
    EXPECT_EQ(cpu.gte_ctrl[27], 0xFFFF8000u);

    CPUState restored;
    memset(&restored, 0, sizeof restored);
    restored.gte_data[7] = 0xFFFF1234u;
    restored.gte_data[11] = 0x00000F80u;
    restored.gte_ctrl[4] = 0x00009000u;
    // Does the same for banks filled by other means than the moves. IR3 = 0xF80 is 31 << 7, so the
    // packed colour gets 31 in its third field, bits 10 to 14.
    gte_canonicalize_cpu_state(&restored);
    EXPECT_EQ(restored.gte_data[7], 0x1234u);
    EXPECT_EQ(restored.gte_data[28], 31u << 10);
    EXPECT_EQ(restored.gte_data[29], 31u << 10);
    EXPECT_EQ(restored.gte_ctrl[4], 0xFFFF9000u);
}

// The moves on a working copy follow the same mapping as the bank moves.
TEST_F(Gte, WorkingCopyMovesMatchTheBankMoves) {
    using namespace KelvaniteV4::GTE;
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        for (uint32_t r = 0; r < 32; ++r) {
            // Random words go through the moves, so the banks are in canonical form before the
            // copy is taken and the later comparison can be exact.
            gte_write_data(&cpu, r, rng());
            gte_write_ctrl(&cpu, r, rng());
        }
        GTEState s;
        gte_unpack(&cpu, s);
        for (uint32_t r = 0; r < 32; ++r) {
            EXPECT_EQ(gte_mfc2(s, r), gte_read_data(&cpu, r)) << "data " << r;
            EXPECT_EQ(gte_cfc2(s, r), gte_read_ctrl(&cpu, r)) << "control " << r;
        }
        const uint32_t reg = rng() % 32, value = rng();
        if (reg != 29 && reg != 31) { // ignored on the working copy, derived on the banks
            gte_mtc2(s, reg, value);
            gte_write_data(&cpu, reg, value);
        }
        const uint32_t creg = rng() % 32, cvalue = rng();
        gte_ctc2(s, creg, cvalue);
        gte_write_ctrl(&cpu, creg, cvalue);
        CPUState packed;
        // The comparison covers both banks byte for byte, so packed must start from defined
        // contents and gte_pack must produce the same canonical words as the moves.
        memset(&packed, 0, sizeof packed);
        gte_pack(s, &packed);
        EXPECT_EQ(memcmp(packed.gte_data, cpu.gte_data, sizeof cpu.gte_data), 0) << "after data " << reg;
        EXPECT_EQ(memcmp(packed.gte_ctrl, cpu.gte_ctrl, sizeof cpu.gte_ctrl), 0) << "after control " << creg;
    }
    GTEState s{};
    EXPECT_EQ(gte_mfc2(s, 32), 0u);
    EXPECT_EQ(gte_cfc2(s, 40), 0u);
}

} // namespace
