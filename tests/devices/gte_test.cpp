// Geometry coprocessor register moves and their side effects, and the few
// commands this unit executes.
#include <string.h>

#include <gtest/gtest.h>

#include "devices/gte.h"

namespace {

// Checks what a register move does beyond storing a value: narrowing, sign extension, the screen
// FIFO, colour packing, the leading bit count and the error summary in the flag register. Tests
// write through the move functions and then look at the value read back, at the raw arrays in cpu,
// or at both, because some conversions happen on the write and others on the read. The last test
// runs two commands on registers loaded the same way. The zeroed state before each test is the
// only setup.
class Gte : public ::testing::Test {
protected:
    void SetUp() override { memset(&cpu, 0, sizeof cpu); }
    CPUState cpu;
};

TEST_F(Gte, DataRegisterWidths) {
    // Signed 16-bit registers: the upper half 0x1234 is dropped and bit 15 extended, already in
    // the stored value.
    for (uint32_t r : {1u, 3u, 5u, 8u}) {
        gte_write_data(&cpu, r, 0x12348001u);
        EXPECT_EQ(cpu.gte_data[r], 0xFFFF8001u) << r;
        EXPECT_EQ(gte_read_data(&cpu, r), 0xFFFF8001u) << r;
    }
    // Unsigned 16-bit registers: the same input reads back with a zero upper half.
    for (uint32_t r : {7u, 16u, 17u, 18u, 19u}) {
        gte_write_data(&cpu, r, 0x12348001u);
        EXPECT_EQ(gte_read_data(&cpu, r), 0x8001u) << r;
    }
    for (uint32_t r : {0u, 2u, 4u, 6u, 20u, 24u, 27u}) {
        gte_write_data(&cpu, r, 0x12348001u);
        EXPECT_EQ(gte_read_data(&cpu, r), 0x12348001u) << r;
    }
    // Index 32 is one past the last register and reads as 0 even after a write.
    gte_write_data(&cpu, 32, 5);
    EXPECT_EQ(gte_read_data(&cpu, 32), 0u);
}

TEST_F(Gte, ScreenFifoPushAndMirror) {
    gte_write_data(&cpu, 12, 0x00010001u);
    gte_write_data(&cpu, 13, 0x00020002u);
    gte_write_data(&cpu, 14, 0x00030003u);
    EXPECT_EQ(gte_read_data(&cpu, 15), 0x00030003u) << "SXYP reads SXY2";
    // A write to 15 pushes: 13 moves to 12, 14 to 13, and the new value enters at 14.
    gte_write_data(&cpu, 15, 0x00040004u);
    EXPECT_EQ(gte_read_data(&cpu, 12), 0x00020002u);
    EXPECT_EQ(gte_read_data(&cpu, 13), 0x00030003u);
    EXPECT_EQ(gte_read_data(&cpu, 14), 0x00040004u);
}

TEST_F(Gte, ColourRegistersPackAndUnpackIr) {
    gte_write_data(&cpu, 28, 0x7FFF8421u); // r=1, g=1, b=1 in the low 15 bits + junk
    // Each 5-bit field is shifted up by 7, so 1 becomes 0x80.
    EXPECT_EQ(gte_read_data(&cpu, 9), 0x80u);
    EXPECT_EQ(gte_read_data(&cpu, 10), 0x80u);
    EXPECT_EQ(gte_read_data(&cpu, 11), 0x80u);
    EXPECT_EQ(cpu.gte_data[28], 0x0421u);
    EXPECT_EQ(cpu.gte_data[29], 0x0421u);
    // IR writes refresh the packed colour; values clamp to 0..31.
    gte_write_data(&cpu, 9, 0x7FFF);
    gte_write_data(&cpu, 10, 0xFFFF8000u);
    gte_write_data(&cpu, 11, 0x0F80);
    // The packed field is the IR value shifted down by 7 and then clamped: 0x7FFF gives 255, held
    // at 31; the negative value gives 0; 0x0F80 gives exactly 31.
    EXPECT_EQ(gte_read_data(&cpu, 29), 31u | (0u << 5) | (31u << 10));
    EXPECT_EQ(gte_read_data(&cpu, 28), gte_read_data(&cpu, 29));
}

TEST_F(Gte, LeadingBitCount) {
    // The count covers the leading bits equal to bit 31, ones as well as zeros, so 0xFFFF7FFF
    // gives 16 and a word of equal bits gives 32.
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
    // The array is set directly, so the extension seen here can only come from the read.
    cpu.gte_ctrl[10] = 0x0000F000u; // read sign-extends 10, 11, 15..19
    EXPECT_EQ(gte_read_ctrl(&cpu, 10), 0xFFFFF000u);
    // The low 12 bits are not kept: 0x1FFF leaves 0x1000.
    gte_write_ctrl(&cpu, 31, 0x00001FFFu);
    EXPECT_EQ(cpu.gte_ctrl[31], 0x00001000u) << "no error bit: bit 31 clear";
    // Bit 31 was not written; it is derived from the error bits, and bit 13 is one of them.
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
    gte_write_data(&cpu, 12, (0u << 16) | 0u);   // (0,0)
    gte_write_data(&cpu, 13, (0u << 16) | 10u);  // (10,0)
    gte_write_data(&cpu, 14, (10u << 16) | 0u);  // (0,10)
    gte_execute(&cpu, 0x1400006u);
    EXPECT_EQ((int32_t)cpu.gte_data[24], 100);
    // Swapping the second and third points reverses the winding, and with it the sign of the
    // result.
    gte_write_data(&cpu, 13, (10u << 16) | 0u);
    gte_write_data(&cpu, 14, (0u << 16) | 10u);
    gte_execute(&cpu, 0x1400006u);
    EXPECT_EQ((int32_t)cpu.gte_data[24], -100);

    // 0x155 is 341, so the sum is 341 * 900 = 306900 in register 24, and the shift by 12 leaves 74
    // in register 7.
    gte_write_ctrl(&cpu, 29, 0x155); // ZSF3 ~ 4096/3
    gte_write_data(&cpu, 17, 300);
    gte_write_data(&cpu, 18, 300);
    gte_write_data(&cpu, 19, 300);
    gte_execute(&cpu, 0x158002Du);
    EXPECT_EQ(cpu.gte_data[24], 0x155u * 900u);
    EXPECT_EQ(cpu.gte_data[7], (0x155u * 900u) >> 12);
}

} // namespace
