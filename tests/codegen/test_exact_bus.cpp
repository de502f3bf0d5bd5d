// The bus and the timers as the guest sees them, translated and interpreted
// alike. Expected values come from the console's documented bus behaviour
// (narrow stores drive the whole register, expansion 2 reads all ones, the
// expansion delay/size registers set the access time) and its measured
// counter and DMA timing.
#include <gtest/gtest.h>

#include "cg_harness.h"

namespace {

uint32_t at(uint32_t off) { return cg_harness_ram_word(0x1F0000u + off); }

class ExactBus : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        cg_harness_load(ctx, EXACT_BUS_EXE, GetParam());
        cg_harness_run_program(ctx);
    }
    CPUState ctx;
};

} // namespace

TEST_P(ExactBus, NarrowStoresToWordRegistersWriteTheWholeRegister)
{
    EXPECT_EQ(at(0x00), 0x12345678u); // sb to DMA MADR
    EXPECT_EQ(at(0x04), 0xCAFEBABEu); // sh to DMA BCR
    EXPECT_EQ(at(0x08), 0x1234u);     // sb to a counter target (16 bits kept)
    EXPECT_EQ(at(0x0C), 0x070Du);     // sb to I_MASK (11 bits kept)
}

TEST_P(ExactBus, ExpansionTwoReadsAllOnes)
{
    EXPECT_EQ(at(0x10), 0xFFFFFFFFu);
    EXPECT_EQ(at(0x14), 0xFFu);
    EXPECT_EQ(at(0x18), 0xFFFFu);
}

TEST_P(ExactBus, ExpansionOneWaitsFollowBusWidth)
{
    // read delay 3: 4 clocks per bus cycle; a word is 4 cycles at 8 bits,
    // 2 at 16 bits, so the 16-bit bus saves 8 clocks
    EXPECT_EQ(at(0x1C) - at(0x20), 8u);
}

TEST_P(ExactBus, ExpansionTwoReadTimesFollowItsDelaySize)
{
    // 8-bit bus: a byte is one bus cycle, a halfword two, a word four; each
    // strobes read delay + 1 clocks but two at the least, and the first
    // takes five more. Counted around the load as the console's probes count.
    struct Case { uint32_t slot, cycles; const char* what; };
    for (const Case c : {Case{0x40, 12, "byte, delay/size 0"}, Case{0x44, 14, "halfword, delay/size 0"},
                         Case{0x48, 18, "word, delay/size 0"}, Case{0x4C, 13, "byte, delay/size 0x21"},
                         Case{0x50, 16, "halfword, delay/size 0x21"}, Case{0x54, 22, "word, delay/size 0x21"}})
        EXPECT_EQ(at(c.slot), c.cycles) << c.what;
}

TEST_P(ExactBus, ScratchpadAccessesTakeTheirWidthAndSign)
{
    // the word 0x80FF8081 read back by each load kind
    EXPECT_EQ(at(0x78), 0xFFFFFF81u) << "lb";
    EXPECT_EQ(at(0x7C), 0x81u) << "lbu";
    EXPECT_EQ(at(0x80), 0xFFFF80FFu) << "lh";
    EXPECT_EQ(at(0x84), 0x80FFu) << "lhu";
    // 0x12345678 stored by sb at byte 1 and by sh at byte 2 of cleared words
    EXPECT_EQ(at(0x88), 0x00007800u) << "sb";
    EXPECT_EQ(at(0x8C), 0x56780000u) << "sh";
}

TEST_P(ExactBus, SerialPortRegistersReadWhole)
{
    EXPECT_EQ(at(0x58), 0x2000000Du) << "word at the pad port's mode: mode and control";
    EXPECT_EQ(at(0x5C), 0x00880000u) << "word at its spare register: the baud rate above";
    EXPECT_EQ(at(0x60), 0x2000u) << "control as a halfword";
    EXPECT_EQ(at(0x64), 0x1224u) << "serial port 1's baud rate as a halfword";
    EXPECT_EQ(at(0x68), 0x0022004Eu) << "serial port 1's mode and control as a word";
}

TEST_P(ExactBus, CounterReadRightAfterModeWrite)
{
    // system clock, cached code: 0 for the next load, 0 one NOP later, 1 two NOPs later
    EXPECT_EQ(at(0x24), 0u);
    EXPECT_EQ(at(0x28), 0u);
    EXPECT_EQ(at(0x2C), 1u);
}

TEST_P(ExactBus, CounterReadAfterATransferCountsFromTheReset)
{
    // Other bus accesses between the mode write and the read: the count is
    // one above what the immediate read's hold would give, as the console's
    // counts after a transfer are (11, 22 and 31 where one below reads 10,
    // 21 and 30): a transfer that moves nothing, one word started, and the
    // wait until the channel is idle.
    EXPECT_EQ(at(0x6C), 1u);
    EXPECT_EQ(at(0x70), 8u);
    EXPECT_EQ(at(0x74), 18u);
}

TEST_P(ExactBus, GpuBlockDmaHoldsTheCpu)
{
    const uint32_t none = at(0x30), one = at(0x34), sixteen = at(0x38);
    EXPECT_GT(one, none);         // the start costs the CPU time
    EXPECT_EQ(sixteen - one, 15u); // and then one cycle per word
}

INSTANTIATE_TEST_SUITE_P(Runs, ExactBus, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "translated" : "interpreted"; });
