// The drive's register interface on the cycle clock: banked reads, the
// parameter and response FIFOs, the response interrupt that the guest sees
// at once and the interrupt controller 5000 cycles later, the command queue
// behind an unacknowledged interrupt, the acknowledge and the volume staging.
#include <cstring>

#include "cdrom_test_support.h"

namespace {

using namespace cdtest;

using CdromRegs = DriveTest;

TEST_F(CdromRegs, ResponseIsReadableAtOnceAndRaisedFiveThousandCyclesLater)
{
    clear_cd_line();
    command(0x01);
    const uint64_t t0 = now();
    EXPECT_EQ(flag(), 3u) << "the flag register shows the acknowledge at once";
    EXPECT_NE(status() & 0x20, 0) << "response FIFO not empty";
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFFu), 5000u);
    run(4999);
    EXPECT_FALSE(cd_line());
    run(1);
    EXPECT_TRUE(cd_line()) << "raised at " << now() - t0;
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFFu), 0xFFFFFFFFu) << "nothing left to present once raised";

    // raised once per armed response: clearing the line does not bring it back
    clear_cd_line();
    run(20000);
    EXPECT_FALSE(cd_line());
    EXPECT_EQ(response(), std::vector<uint8_t>{0x02});
    ack();
    EXPECT_EQ(flag(), 0u);
}

TEST_F(CdromRegs, MaskedResponseWaitsForTheEnableBit)
{
    set_reg(0, 1);
    set_reg(2, 0x00); // interrupt enable: nothing
    clear_cd_line();
    command(0x01);
    run(50000);
    EXPECT_FALSE(cd_line());
    EXPECT_EQ(flag(), 3u);
    set_reg(0, 1);
    set_reg(2, 0x1F);
    run(1);
    EXPECT_TRUE(cd_line()) << "the due cycle has passed: raised at the next service";
}

TEST_F(CdromRegs, RegisterThreeByBank)
{
    set_reg(0, 1);
    set_reg(2, 0x15); // enable mask
    command(0x01);    // flag 3
    const struct {
        uint8_t bank, want;
    } cases[] = {{0, 0x15}, {1, 0xE3}, {2, 0x15}, {3, 0xE3}};
    for (const auto& c : cases) {
        set_reg(0, c.bank);
        EXPECT_EQ(reg(3), c.want) << "bank " << int(c.bank);
        EXPECT_EQ(status() & 3u, c.bank);
    }
}

TEST_F(CdromRegs, FifosAndTheirStatusBits)
{
    set_reg(0, 0);
    EXPECT_EQ(status() & 0x18, 0x18) << "parameter FIFO empty and not full";
    set_reg(2, 0x00);
    EXPECT_EQ(status() & 0x18, 0x10);
    for (int i = 1; i < 16; i++) set_reg(2, 0x00);
    EXPECT_EQ(status() & 0x18, 0x00) << "16 parameters: full";
    set_reg(2, 0x00);
    EXPECT_EQ(cdi::cd.param_count, 16) << "a seventeenth byte is dropped";
    ack(0x40); // bit 6 clears the parameter FIFO
    EXPECT_EQ(status() & 0x18, 0x18);

    command(0x19, {0x20}); // four version bytes
    std::vector<uint8_t> got;
    for (int i = 0; i < 6; i++) got.push_back(reg(1));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x94, 0x09, 0x19, 0xC0, 0x00, 0x00})) << "no wrap-around";
    EXPECT_EQ(status() & 0x20, 0);
}

TEST_F(CdromRegs, CommandWrittenWhileAnInterruptIsPendingWaitsInTheQueue)
{
    command(0x01); // flag 3, not acknowledged
    command(0x02, {0x00, 0x02, 0x10});
    EXPECT_NE(status() & 0x80, 0) << "busy: a command is queued";
    EXPECT_EQ(cdrom_get_setloc_lba(), -1) << "not run yet";
    set_reg(0, 0);
    set_reg(2, 0x55); // parameters written later do not join the queued command
    run(100000);
    EXPECT_EQ(cdrom_get_setloc_lba(), -1) << "a pending interrupt holds the queue however long";

    ack(0x01); // flag 3 -> 2: still pending
    EXPECT_EQ(flag(), 2u);
    EXPECT_NE(status() & 0x80, 0);
    ack(0x02);
    EXPECT_EQ(status() & 0x80, 0);
    EXPECT_EQ(cdrom_get_setloc_lba(), 10) << "ran with the parameters it was written with";
    EXPECT_EQ(flag(), 3u);
    EXPECT_EQ(response(), std::vector<uint8_t>{0x02});
    ack();

    // two commands behind one interrupt: only the second runs
    command(0x01);
    command(0x02, {0x00, 0x02, 0x20});
    command(0x02, {0x00, 0x02, 0x30});
    ack();
    EXPECT_EQ(cdrom_get_setloc_lba(), 30);
}

TEST_F(CdromRegs, CyclesToIrqFollowsTheMask)
{
    command(0x01);
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFBu), 0xFFFFFFFFu) << "bit 2 clear";
    EXPECT_EQ(cdrom_cycles_to_irq(0x4u), 5000u);
    ack();
    EXPECT_EQ(cdrom_cycles_to_irq(0x4u), 0xFFFFFFFFu) << "idle drive";
    command(0x1A); // GetID: acknowledge, then a second response 33868 cycles on
    ack();
    EXPECT_EQ(cdrom_cycles_to_irq(0x4u), 33868u);
}

TEST_F(CdromRegs, VolumeMatrixIsStagedAndAppliedTogether)
{
    const uint8_t before[4] = {0x80, 0x00, 0x00, 0x80};
    set_reg(0, 2);
    set_reg(2, 0x11); // left to left
    set_reg(3, 0x22); // left to right
    set_reg(0, 3);
    set_reg(1, 0x44); // right to right
    set_reg(2, 0x33); // right to left
    EXPECT_EQ(std::vector<uint8_t>(cdi::cd_decode_vol, cdi::cd_decode_vol + 4),
              std::vector<uint8_t>(before, before + 4));
    set_reg(3, 0x20);
    EXPECT_EQ(std::vector<uint8_t>(cdi::cd_decode_vol, cdi::cd_decode_vol + 4),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    std::memcpy(cdi::cd_pending_vol, before, 4);
    std::memcpy(cdi::cd_decode_vol, before, 4);
}

} // namespace
