/*
 * Drives the DMA controller through its registers and checks moved data, cycle counts, interrupts,
 * debug records and saved state against a world of fake devices. A test writes MADR, BCR and then
 * CHCR, lets time pass with fake_run, and reads results back from registers, fake RAM and the logs
 * in g_fake. That world is global, so SetUp resets it before a test body runs. The list tests
 * build on the same fixture with a three-node list in RAM, and the snapshot tests save, damage and
 * reload the controller's bytes while such a list is being walked.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "core/device_deps.h"
#include "core/dma.h"
#include "core/dma_debug.h"
#include "dma_test_fakes.h"
#include "gpu/gpu_ws_ll_hooks.h"

namespace {

const uint32_t DPCR = 0x1F8010F0, DICR = 0x1F8010F4;
// Channel registers sit 16 bytes apart, so channel 2 has MADR at 0x1F8010A0, BCR at 0x1F8010A4 and
// CHCR at 0x1F8010A8. The word at +12 belongs to none of the three.
uint32_t madr(int n) { return 0x1F801080 + 16 * n; }
uint32_t bcr(int n) { return madr(n) + 4; }
uint32_t chcr(int n) { return madr(n) + 8; }

// CHCR bits: the sync mode is a field starting at bit 9, so BLOCK is 1 and LIST is 2 in that
// field. Leaving both out selects mode 0, the burst.
const uint32_t START = 1u << 24, TO_DEV = 1, BACK = 2, BLOCK = 1u << 9, LIST = 2u << 9;

struct DmaTest : ::testing::Test {
    void SetUp() override {
        fake_reset();
        // Bit 3 of a channel's nibble is its enable and the three bits below hold the priority, so
        // channel 5 is enabled by bit 23.
        dma_write(DPCR, 0x0FEDCBA9 | 0x08888888); // every channel enabled
    }
    // CHCR goes last because that write launches the transfer with the address and length already
    // in place.
    void start(int n, uint32_t m, uint32_t b, uint32_t c) {
        dma_write(madr(n), m);
        dma_write(bcr(n), b);
        dma_write(chcr(n), c);
    }
    bool busy(int n) { return dma_read(chcr(n)) & START; }
    int irq3() {
        int k = 0;
        for (auto& e : g_fake.irqs) k += e.line == 3;
        return k;
    }
    // Replaces the whole enable field, so a second call drops the enable of the channel named
    // before. The flag bits are written as 0, which acknowledges nothing and leaves pending flags
    // standing.
    void enable_irq(int n) { dma_write(DICR, (1u << 23) | (1u << (16 + n))); }
    // Node at address with payload words, pointing at next.
    void node(uint32_t a, std::vector<uint32_t> words, uint32_t next) {
        // The header holds the word count in its top byte and the next address in the low 24 bits:
        // two words pointing at 0x8100 give 0x02008100. More than 255 words would not fit the
        // count.
        set_ram_word(a, ((uint32_t)words.size() << 24) | next);
        for (size_t i = 0; i < words.size(); ++i) set_ram_word(a + 4 + 4 * (uint32_t)i, words[i]);
    }
    std::vector<uint8_t> snapshot() {
        std::vector<uint8_t> b(dma_snapshot_bytes());
        dma_snapshot_write(b.data());
        return b;
    }
};

// ------------------------------------------------------------ transfers

struct TransferCase {
    const char* name;
    int ch;
    // Raw register values. In block mode the upper half of BCR is the block count and the lower
    // half the block size, so (3 << 16) | 2 moves 6 words.
    uint32_t bcr, chcr;
    uint32_t words;         // moved
    uint32_t done_after;    // cycles until completion (0 = at once)
    uint32_t held = 0;      // cycles the CPU waits in the start
};

TEST_F(DmaTest, ChannelTransfersInEachSyncMode) {
    const TransferCase cases[] = {
        // blocks to the GPU hold the CPU: a start of 4 cycles, then one per word
        {"gpu burst to gpu", 2, 3, START | TO_DEV, 3, 0, 4 + 3},
        {"gpu burst bs 0 is 65536", 2, 0, START | TO_DEV, 65536, 0, 4 + 65536},
        {"gpu blocks", 2, (3u << 16) | 2, START | TO_DEV | BLOCK, 6, 0, 4 + 6},
        {"gpu blocks ba 0 is empty", 2, 5, START | TO_DEV | BLOCK, 0, 0},
        {"gpu blocks from gpu", 2, (2u << 16) | 2, START | BLOCK, 4, 4},
        {"gpu burst from gpu does nothing", 2, 4, START, 0, 0},
        {"spu burst", 4, 5, START | TO_DEV, 5, 5 * 48},
        {"spu blocks", 4, (2u << 16) | 4, START | TO_DEV | BLOCK, 8, 8 * 48},
        {"spu blocks ba 0 is one block", 4, 4, START | TO_DEV | BLOCK, 4, 4 * 48},
        {"spu from spu", 4, 3, START, 3, 3 * 48},
        {"pio to device", 5, 7, START | TO_DEV, 7, 0},
        {"pio from device", 5, 7, START, 7, 0},
    };
    for (const auto& c : cases) {
        // Runs the reset again for each row, so that RAM, logs, flags and the clock of one case
        // cannot leak into the next.
        SetUp();
        enable_irq(c.ch);
        for (uint32_t i = 0; i < 8; ++i) set_ram_word(0x2000 + 4 * i, 0xA0 + i);
        const uint64_t before = psx_cycle_count;
        start(c.ch, 0x2000, c.bcr, c.chcr);
        // The clock is compared before any fake_run, so a difference can come only from the start
        // itself holding the CPU.
        EXPECT_EQ(psx_cycle_count - before, c.held) << c.name;
        const bool gpu_in = c.ch == 2 && (c.chcr & TO_DEV);
        if (gpu_in) {
            EXPECT_EQ(g_fake.gp0.size(), c.words) << c.name;
        }
        // The words are already in the log straight after the start. For this channel the 48
        // cycles per word delay the completion and not the data.
        if (c.ch == 4 && (c.chcr & TO_DEV)) {
            EXPECT_EQ(g_fake.spu_written.size(), c.words) << c.name;
        }
        // Picks the three-word burst to look at single entries: the second word must come from
        // 0x2004 and carry 0xA1.
        if (gpu_in && c.words == 3) {
            EXPECT_EQ(g_fake.gp0[1].source, 0x2004u);
            EXPECT_EQ(g_fake.gp0[1].word, 0xA1u);
        }
        // The fake GPU hands out consecutive numbers, so the second word stored, at 0x2004, is
        // 0x1001. It is in RAM before the delay has run.
        if (c.ch == 2 && !(c.chcr & TO_DEV) && c.words) {
            EXPECT_EQ(ram_word(0x2004), 0x1001u) << c.name;
        }
        if (c.ch == 4 && !(c.chcr & TO_DEV)) {
            EXPECT_EQ(ram_word(0x2008), 0x5002u) << c.name;
        }
        // The seventh word held 0xA6 before the start. Reading from channel 5 overwrites it with
        // 0, while the opposite direction below must leave it alone.
        if (c.ch == 5 && !(c.chcr & TO_DEV)) {
            EXPECT_EQ(ram_word(0x2018), 0u) << c.name;
        }
        if (c.ch == 5 && (c.chcr & TO_DEV)) {
            EXPECT_EQ(ram_word(0x2018), 0xA6u) << c.name;
        }
        // MADR ends just past the last word, for example 0x200C after three words. Channel 2 cases
        // that move nothing are left out of this check.
        if (c.ch != 2 || c.words) {
            EXPECT_EQ(dma_read(madr(c.ch)), 0x2000 + 4 * c.words) << c.name;
        }
        if (c.done_after == 0) {
            EXPECT_FALSE(busy(c.ch)) << c.name;
        } else {
            EXPECT_TRUE(busy(c.ch)) << c.name;
            EXPECT_EQ(dma_cycles_to_internal_event(), c.done_after) << c.name;
            // Stops one cycle short of the announced event and then takes the last cycle, which
            // pins the completion to an exact cycle: five SPU words are busy at 239 and done at
            // 240.
            fake_run(c.done_after - 1);
            EXPECT_TRUE(busy(c.ch)) << c.name;
            fake_run(1);
            EXPECT_FALSE(busy(c.ch)) << c.name;
        }
        // Empty transfers count too: the rows that move no words must still complete with one
        // interrupt. The top byte is the master flag plus the channel's own flag, so channel 4
        // gives 0x90.
        EXPECT_EQ(irq3(), 1) << c.name;
        EXPECT_EQ(dma_get_dicr() >> 24, 0x80u | (1u << c.ch)) << c.name;
    }
}

TEST_F(DmaTest, DecreasingAddressAndChoppingBits) {
    // The words lie downwards from 0x3000 to 0x2FF4, so the fourth one read is 0xB3 and MADR stops
    // one step lower, at 0x2FF0.
    for (uint32_t i = 0; i < 4; ++i) set_ram_word(0x3000 - 4 * i, 0xB0 + i);
    // Chopping bits (8, 16-18, 20-22) are stored but do not change the move.
    const uint32_t chop = (1u << 8) | (3u << 16) | (2u << 20);
    start(2, 0x3000, 4, START | TO_DEV | BACK | chop);
    ASSERT_EQ(g_fake.gp0.size(), 4u);
    EXPECT_EQ(g_fake.gp0[3].source, 0x2FF4u);
    EXPECT_EQ(g_fake.gp0[3].word, 0xB3u);
    EXPECT_EQ(dma_read(madr(2)), 0x2FF0u);
    // a block to the GPU held the CPU and is done when the start returns
    EXPECT_EQ(dma_read(chcr(2)), TO_DEV | BACK | chop);
    // 0xFFFFFFFF is the answer for "no event pending".
    EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
}

TEST_F(DmaTest, OrderingTableClear) {
    // Four entries are written downwards from 0x1000. An entry holds the address of the one 4
    // bytes below it, and the last holds the end mark 0xFFFFFF. The word at 0xFF0 shows that the
    // clear stops there.
    start(6, 0x1000, 4, START | BACK | (1u << 28));
    EXPECT_EQ(ram_word(0x1000), 0xFFCu);
    EXPECT_EQ(ram_word(0xFFC), 0xFF8u);
    EXPECT_EQ(ram_word(0xFF8), 0xFF4u);
    EXPECT_EQ(ram_word(0xFF4), 0xFFFFFFu);
    EXPECT_EQ(ram_word(0xFF0), 0u);
    EXPECT_EQ(dma_read(madr(6)), 0x1000u) << "OTC leaves MADR";
    EXPECT_EQ(dma_read(chcr(6)), BACK) << "start and trigger cleared";
    // The fake memory sorts stores by g_dma_exec_depth, so this proves that the writes happened
    // inside the DMA markers. The checks below then require the markers to be back at their idle
    // values.
    EXPECT_EQ(g_fake.dma_stores, 4u);
    EXPECT_EQ(g_fake.plain_stores, 0u);
    EXPECT_EQ(g_dma_exec_depth, 0);
    EXPECT_EQ(g_dma_cur_ch, -1);
}

TEST_F(DmaTest, DpcrEnableBitsAndStoredPriorities) {
    dma_write(DPCR, 0x07654321); // reset value: nothing enabled
    // The start bit stays set in CHCR although the channel is disabled, which is why busy() is
    // true here with no transfer running.
    start(5, 0x1000, 2, START);
    EXPECT_TRUE(busy(5)) << "disabled channel does not start";
    EXPECT_EQ(dma_read(DPCR), 0x07654321u);
    dma_write(DPCR, 0x07654321 | (1u << 23));
    // The start is requested again by a fresh CHCR write once bit 23 has enabled the channel. Two
    // words on channel 5 then finish within that write.
    dma_write(chcr(5), START);
    EXPECT_FALSE(busy(5));

    // Priority fields only read back; equal delays complete in channel order.
    dma_write(DPCR, 0x0F8F8F8F | 0x00008000 | 0x00080000);
    dma_write(DICR, (1u << 23) | (0x7Fu << 16));
    start(4, 0x1000, 1, START | TO_DEV); // 48 cycles
    // One block of 48 words at a cycle per word is due on the same cycle as the single SPU word
    // started just before it.
    start(2, 0x1000, (1u << 16) | 48, START | BLOCK); // from the GPU: 48 cycles
    fake_run(48);
    EXPECT_FALSE(busy(2));
    EXPECT_FALSE(busy(4));
    DmaTraceRecord tr[4];
    const uint32_t n = dma_debug_get_trace(tr, 4);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(tr[2].kind, 0x43u);
    // The last two records are the completions: channel 2 comes first although channel 4 was
    // started first.
    EXPECT_EQ(tr[2].channel, 2u);
    EXPECT_EQ(tr[3].channel, 4u);
}

TEST_F(DmaTest, DicrFlagsAndMasterIrq) {
    // Enable bit without master enable: no flag, no IRQ.
    dma_write(DICR, 1u << 21);
    start(5, 0x1000, 1, START);
    EXPECT_EQ(dma_get_dicr() & 0xFF000000u, 0u);
    EXPECT_EQ(irq3(), 0);

    // Master enabled: first completion flags and raises; second only flags.
    dma_write(DICR, (1u << 23) | (1u << 21) | (1u << 22) | 0x3F);
    start(5, 0x1000, 1, START);
    start(6, 0x1000, 1, START);
    // The interrupt follows the master flag going from 0 to 1. Channel 6 completes while the flag
    // is already up, so it adds no raise.
    EXPECT_EQ(irq3(), 1);
    // The flags of channels 5 and 6 are bits 29 and 30, and the six low bits read back as written.
    // The whole value is 0xE0E0003F.
    EXPECT_EQ(dma_get_dicr(), 0x80000000u | (3u << 29) | (1u << 23) | (3u << 21) | 0x3F);

    // Acknowledge channel 5 only; channel 6 keeps the master flag up.
    dma_write(DICR, (1u << 23) | (3u << 21) | (1u << 29));
    EXPECT_EQ(dma_get_dicr() >> 24, 0x80u | 0x40u);
    // Byte write of the flag byte acknowledges without touching the enables.
    dma_write_masked(DICR, 0x40000000u, 0xFF000000u);
    EXPECT_EQ(dma_get_dicr(), (1u << 23) | (3u << 21));
    EXPECT_EQ(irq3(), 1);

    // Force bit raises once while no flag is pending.
    dma_write(DICR, 1u << 15);
    dma_write(DICR, 1u << 15);
    EXPECT_EQ(irq3(), 2);
    EXPECT_EQ(dma_get_dicr() >> 31, 1u);
    // Drops the forced master flag, so that the next completion is a new rise and can raise again.
    dma_write(DICR, 0);

    // A flag left pending while master was off raises when master returns.
    dma_write(DICR, (1u << 23) | (1u << 21));
    start(5, 0x1000, 1, START);
    EXPECT_EQ(irq3(), 3);
    // Removing the master enable lowers bit 31 but keeps flag 5, so setting the enable again makes
    // a new rise and the fourth raise.
    dma_write(DICR, 1u << 21);
    EXPECT_EQ(dma_get_dicr() >> 31, 0u);
    dma_write(DICR, (1u << 23) | (1u << 21));
    EXPECT_EQ(irq3(), 4);
}

TEST_F(DmaTest, CancellingDuringTheDelayDropsTheCompletion) {
    enable_irq(4);
    // Ten words would complete after 480 cycles. The cancel comes at 100, and the run of 1000 goes
    // well past the old deadline.
    start(4, 0x1000, 10, START | TO_DEV);
    fake_run(100);
    dma_write(chcr(4), TO_DEV);
    fake_run(1000);
    EXPECT_EQ(irq3(), 0);
    EXPECT_EQ(dma_get_dicr() & 0x7F000000u, 0u);
    EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
    // A CHCR write that leaves the top byte alone neither starts nor cancels.
    start(4, 0x1000, 1, START | TO_DEV);
    // The mask covers the low byte only, so the start bit in bit 24 is untouched and the transfer
    // still completes after its 48 cycles.
    dma_write_masked(chcr(4), 0, 0x000000FFu);
    fake_run(48);
    EXPECT_EQ(irq3(), 1);
    g_fake.spu_written.clear();
    // The start bit is in the value but outside the mask, so nothing may be sent. The log was
    // cleared first to make a new word visible.
    dma_write_masked(chcr(4), START | TO_DEV, 0x000000FFu);
    EXPECT_TRUE(g_fake.spu_written.empty());
}

TEST_F(DmaTest, IrqHorizonsFollowDelaysAndDeliverability) {
    start(4, 0x1000, 2, START | TO_DEV);
    EXPECT_EQ(dma_cycles_to_irq(1u << 3), 96u);
    EXPECT_EQ(dma_cycles_to_irq(~(1u << 3)), 0xFFFFFFFFu);
    EXPECT_EQ(dma_cycles_to_deliverable_irq(0xFFFFFFFF), 0xFFFFFFFFu);
    enable_irq(4);
    fake_run(30);
    // Enabling the channel in mid-transfer makes the completion deliverable, with 96 - 30 cycles
    // left.
    EXPECT_EQ(dma_cycles_to_deliverable_irq(0xFFFFFFFF), 66u);
}

TEST_F(DmaTest, InsaneLengthHalts) {
    dma_write(madr(2), 0x1000);
    // 0x100 blocks of 0x1000 words make 0x100000 words, which the controller must refuse.
    dma_write(bcr(2), (0x100u << 16) | 0x1000);
    // The fake halt throws, so the refusal returns here as an exception. Reaching FAIL means that
    // the start was accepted.
    try {
        dma_write(chcr(2), START | TO_DEV | BLOCK);
        FAIL() << "no halt";
    } catch (const FatalHalt& e) {
        EXPECT_STREQ(e.what(), "DMA ch2 insane transfer length 0x100000 words (MADR=0x00001000 "
                               "BCR=0x01001000 CHCR=0x01000201)");
    }
    // The length is judged before the first word goes out.
    EXPECT_TRUE(g_fake.gp0.empty());
}

TEST_F(DmaTest, OpenBusAccessesAreCounted) {
    EXPECT_EQ(dma_read(0x1F8010F8), 0u);
    dma_write(0x1F8010FC, 1);
    EXPECT_EQ(dma_read(madr(3) + 12), 0u);
    EXPECT_EQ(g_io_openbus_reads, 1u);
    EXPECT_EQ(g_io_openbus_writes, 1u);
}

// ------------------------------------------------------------ asynchronous

TEST_F(DmaTest, MdecInputAndOutputMoveAtTheirRates) {
    enable_irq(0);
    for (uint32_t i = 0; i < 10; ++i) set_ram_word(0x4000 + 4 * i, 0xC0 + i);
    // Unlike the SPU and GPU cases, nothing moves in the start itself; words leave as cycles pass.
    start(0, 0x4000, 10, START | TO_DEV);
    EXPECT_TRUE(g_fake.mdec_in.empty());
    fake_run(4);
    EXPECT_EQ(g_fake.mdec_in.size(), 4u) << "one word per cycle";
    g_fake.mdec_in_space = 0; // decoder busy: no progress, no credit
    EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
    // These 50 cycles must not be saved up. Six words remain, so five further cycles leave the
    // channel busy and the sixth ends it.
    fake_run(50);
    g_fake.mdec_in_space = 0xFFFFFFFF;
    fake_run(5);
    EXPECT_TRUE(busy(0));
    fake_run(1);
    EXPECT_FALSE(busy(0));
    EXPECT_EQ(g_fake.mdec_in.size(), 10u);
    EXPECT_EQ(g_fake.mdec_in[9], 0xC9u);
    EXPECT_EQ(g_fake.mdec_in_end_words, 10u);
    EXPECT_EQ(dma_read(madr(0)), 0x4028u);

    // Takes away the enable of channel 0 but not its pending flag, which keeps the master flag up
    // for the last check of this test.
    enable_irq(1);
    for (uint32_t i = 0; i < 3; ++i) g_fake.mdec_out.push_back(0xD0 + i);
    start(1, 0x5000, 3, START);
    EXPECT_EQ(dma_cycles_to_internal_event(), 14u);
    // Output takes 14 cycles per word. At 27 only the first word has landed, at 28 the second, and
    // at 42 the third ends the transfer.
    fake_run(27);
    EXPECT_EQ(ram_word(0x5004), 0u);
    fake_run(1);
    EXPECT_EQ(ram_word(0x5004), 0xD1u);
    fake_run(14);
    EXPECT_FALSE(busy(1));
    EXPECT_EQ(ram_word(0x5008), 0xD2u);
    EXPECT_EQ(irq3(), 1) << "channel 0 flag still pending when channel 1 completed";
}

TEST_F(DmaTest, WrongDirections) {
    dma_write(DICR, (1u << 23) | (0x7Fu << 16));
    // CD-ROM towards the drive: start bits dropped, nothing signalled.
    start(3, 0x1000, 4, START | TO_DEV | (1u << 28));
    EXPECT_EQ(dma_read(chcr(3)), TO_DEV);
    EXPECT_EQ(irq3(), 0);
    // MDEC input started as a read, output started as a write: both complete
    // at the next advance without moving data.
    start(0, 0x1000, 4, START);
    start(1, 0x2000, 4, START | TO_DEV);
    EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
    fake_run(1);
    EXPECT_FALSE(busy(0));
    EXPECT_FALSE(busy(1));
    EXPECT_TRUE(g_fake.mdec_in.empty());
    // The master flag plus the flags of channels 0 and 1: a transfer that moves no data still
    // signals its end.
    EXPECT_EQ(dma_get_dicr() >> 24, 0x83u);
}

TEST_F(DmaTest, CdromSectorTransferTracksOverlayAndLog) {
    enable_irq(3);
    g_fake.cd_sector_words = 6;
    g_fake.cd_lba = 1234;
    for (uint32_t i = 0; i < 6; ++i) g_fake.cd_fifo.push_back(0xE0 + i);
    // BCR is 0, so the length comes from the drive's sector size of 6 words. The address is
    // reduced to 0x10000 in the later reports.
    start(3, 0x80010000, 0, START | BLOCK);
    EXPECT_TRUE(dma_cdrom_transfer_active());
    fake_run(5);
    EXPECT_TRUE(busy(3));
    // The overlay code is told about the whole 24-byte range while the transfer is still running,
    // and once per transfer rather than once per word.
    ASSERT_EQ(g_fake.before_dma.size(), 1u);
    EXPECT_EQ(g_fake.before_dma[0].address, 0x10000u);
    EXPECT_EQ(g_fake.before_dma[0].bytes, 24u);
    fake_run(1);
    EXPECT_FALSE(busy(3));
    EXPECT_EQ(ram_word(0x10014), 0xE5u);
    EXPECT_EQ(g_fake.exec_marked_bytes, 24u);
    ASSERT_EQ(g_fake.on_dma.size(), 1u);
    EXPECT_EQ(g_fake.on_dma[0].bytes, 24u);
    ASSERT_EQ(cd_dma_log_get_total(), 1u);
    int32_t lba;
    uint32_t addr, bytes;
    cd_dma_log_get_entry(0, &lba, &addr, &bytes);
    EXPECT_EQ(lba, 1234);
    EXPECT_EQ(addr, 0x10000u);
    EXPECT_EQ(bytes, 24u);
    // An index past the last entry yields an LBA of -1, and null is accepted for outputs that the
    // caller does not want.
    cd_dma_log_get_entry(1, &lba, nullptr, nullptr);
    EXPECT_EQ(lba, -1);
    CdromDmaHistoryEntry h[1];
    ASSERT_EQ(dma_debug_get_cdrom_history(h, 1), 1u);
    EXPECT_TRUE(h[0].completed);
    EXPECT_EQ(h[0].words_moved, 6u);
    EXPECT_EQ(h[0].last_words[5], 0xE5u);
    EXPECT_EQ(h[0].drive.last_sector_lba, 1234);
    EXPECT_EQ(irq3(), 1);

    // Starved drive: the transfer waits without a pending event.
    start(3, 0x1C0000, 2, START);
    EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
    fake_run(100);
    EXPECT_TRUE(busy(3));
    // Words arriving in the drive are enough to continue; no register is written again.
    g_fake.cd_fifo = {1, 2};
    fake_run(2);
    EXPECT_FALSE(busy(3));
    EXPECT_EQ(g_fake.before_dma.size(), 1u) << "boot window is not captured";
}

TEST_F(DmaTest, HostCdromWrite) {
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Bad {
        uint32_t addr;
        const void* data;
        uint32_t len;
    };
    // Refused in turn: an unaligned address, a length that is not a multiple of 4, missing data,
    // and a range whose last word would lie beyond the 2 MB of RAM.
    const Bad refused[] = {
        {0x1002, data, 8}, {0x1000, data, 6}, {0x1000, nullptr, 8}, {0x1FFFFC, data, 8},
    };
    for (const auto& b : refused) EXPECT_EQ(dma_host_cdrom_write(b.addr, b.data, b.len, 5), 0);
    EXPECT_EQ(g_fake.dma_stores, 0u);
    // An empty write succeeds even without data, and the later counts show that it leaves no
    // overlay call or log entry.
    EXPECT_EQ(dma_host_cdrom_write(0x1000, nullptr, 0, 5), 1);
    EXPECT_EQ(dma_host_cdrom_write(0x80030000, data, 8, 77), 1);
    // The bytes are joined with the lowest address as the least significant byte, so 1, 2, 3, 4
    // become 0x04030201.
    EXPECT_EQ(ram_word(0x30000), 0x04030201u);
    EXPECT_EQ(ram_word(0x30004), 0x08070605u);
    EXPECT_EQ(g_fake.dma_stores, 2u) << "stores made as DMA";
    EXPECT_EQ(g_dma_exec_depth, 0);
    ASSERT_EQ(g_fake.on_dma.size(), 1u);
    EXPECT_EQ(g_fake.before_dma.size(), 1u);
    int32_t lba;
    cd_dma_log_get_entry(0, &lba, nullptr, nullptr);
    EXPECT_EQ(lba, 77);
}

// ------------------------------------------------------------ linked list

struct DmaListTest : DmaTest {
    // 0x8000: 2 words -> 0x8100: empty -> 0x8200: 3 words -> end. 3+1+4 cycles.
    void SetUp() override {
        // Must come first, since the reset clears the RAM that the nodes are written to.
        DmaTest::SetUp();
        enable_irq(2);
        node(0x8000, {0x11, 0x12}, 0x8100);
        node(0x8100, {}, 0x8200);
        node(0x8200, {0x21, 0x22, 0x23}, 0xFFFFFF);
    }
    // BCR is 0 because the lengths come from the node headers.
    void start_list(uint32_t a = 0x8000) { start(2, a, 0, START | TO_DEV | LIST); }
};

TEST_F(DmaListTest, CpuIsHeldUntilTheWalkEnds) {
    start_list();
    EXPECT_EQ(fake_now(), 8u) << "node timing k+1 cycles, empty node 1";
    EXPECT_FALSE(busy(2));
    EXPECT_EQ(dma_read(madr(2)), 0xFFFFFFu);
    ASSERT_EQ(g_fake.gp0.size(), 5u);
    // The empty node sends nothing, so the third word sent is the first of the last node, one word
    // past its header.
    EXPECT_EQ(g_fake.gp0[2].source, 0x8204u);
    EXPECT_EQ(g_fake.gp0[4].word, 0x23u);
    EXPECT_EQ(irq3(), 1);
    EXPECT_EQ(gpu_ws_linked_list_rank(), -1);
    EXPECT_EQ(g_fake.max_depth_in_service, 0) << "the hold services devices outside the DMA markers";
    DmaGpuHoldStats hs;
    DmaGpuHoldRecord hr[1];
    ASSERT_EQ(dma_debug_get_gpu_hold(&hs, hr, 1), 1u);
    EXPECT_EQ(hr[0].cycles, 8u);
    EXPECT_EQ(hr[0].steps, 8u) << "3 headers and 5 words";
    DmaGpuOtStats os;
    dma_debug_get_gpu_ot_stats(&os);
    EXPECT_EQ(os.walks_completed, 1u);
    EXPECT_EQ(os.last_nodes, 3u);
    EXPECT_EQ(os.last_cycles, 8u);
}

TEST_F(DmaListTest, BackgroundWalkIsTheNextEventAndRestartDoesNotRestart) {
    g_ls_replay_active = 1; // no hold: the walk runs with the clock
    start_list();
    EXPECT_EQ(fake_now(), 0u);
    EXPECT_TRUE(dma_gpu_linked_list_active());
    EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
    EXPECT_EQ(dma_cycles_to_irq(1u << 3), 1u);
    // Three cycles for the first node and one for the empty node, so two words are out.
    fake_run(4);
    EXPECT_EQ(g_fake.gp0.size(), 2u);
    EXPECT_EQ(gpu_ws_linked_list_rank(), 0) << "one empty node seen";
    start_list(0x8200); // restart request while busy
    // The walk began at cycle 0 and takes 8. It is still busy at 7 and ends on time, with 5 words
    // in total, so the second request neither moved nor repeated it.
    fake_run(3);
    EXPECT_TRUE(busy(2));
    fake_run(1);
    EXPECT_FALSE(busy(2));
    EXPECT_EQ(g_fake.gp0.size(), 5u);
    DmaGpuOtStats os;
    dma_debug_get_gpu_ot_stats(&os);
    EXPECT_EQ(os.walks_started, 1u);
    EXPECT_EQ(os.starts_while_busy, 1u);
}

TEST_F(DmaListTest, RenderPassSendsTheWholeListAtOnce) {
    g_psx_render_pass_active = 1;
    start_list();
    EXPECT_EQ(fake_now(), 0u);
    EXPECT_EQ(g_fake.gp0.size(), 5u);
    EXPECT_FALSE(busy(2));
}

TEST_F(DmaListTest, CancelStopsWithoutCompletion) {
    g_ls_replay_active = 1;
    start_list();
    // Exactly the first node: one header and two words. The cancel therefore reports one node.
    fake_run(3);
    dma_write(chcr(2), TO_DEV | LIST);
    fake_run(100);
    EXPECT_FALSE(dma_gpu_linked_list_active());
    EXPECT_EQ(g_fake.gp0.size(), 2u);
    EXPECT_EQ(irq3(), 0);
    DmaGpuOtStats os;
    dma_debug_get_gpu_ot_stats(&os);
    EXPECT_EQ(os.cancellations, 1u);
    EXPECT_EQ(os.cancelled[0].nodes, 1u);
}

TEST_F(DmaListTest, PausedChannelHoldsNoEvent) {
    g_ls_replay_active = 1;
    start_list();
    fake_run(2);
    // The nibble of channel 2 becomes 0 and the others keep their enable bit.
    dma_write(DPCR, 0x08888088); // channel 2 disabled mid-walk
    EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
    fake_run(50);
    EXPECT_EQ(g_fake.gp0.size(), 1u);
    dma_write(DPCR, 0x08888888);
    // Two of the walk's 8 cycles were used before the pause, so six more must finish it.
    fake_run(6);
    EXPECT_FALSE(busy(2));
}

// ------------------------------------------------------------ snapshot

TEST_F(DmaListTest, SnapshotRoundTripIsByteIdenticalAndResumesTheSameWay) {
    g_ls_replay_active = 1;
    start_list();
    start(4, 0x1000, 3, START | TO_DEV);
    for (uint32_t i = 0; i < 4; ++i) set_ram_word(0x6000 + 4 * i, i);
    start(0, 0x6000, 40, START | TO_DEV);
    g_fake.cd_fifo = {9, 9, 9};
    // Asks for 8 words while the drive has 3, which leaves this channel starved when the snapshot
    // is taken.
    start(3, 0x7000, 8, START);
    fake_run(5);
    dma_write(DICR, (1u << 23) | (1u << 18) | (1u << 20) | 5);
    const std::vector<uint8_t> a = snapshot();
    // Pins the size of the saved format; the tests below patch bytes at fixed offsets in it.
    ASSERT_EQ(a.size(), 253u);

    // Continue from the live state and record what happens.
    fake_run(200);
    const auto gp0_live = g_fake.gp0;
    const uint32_t dicr_live = dma_get_dicr();
    const std::vector<uint8_t> after_live = snapshot();

    // Restore, check the bytes, and continue the same way.
    dma_init();
    // The fake's log is not part of the snapshot. Two words had been sent by cycle 5, so the log
    // is cut back to that length before the replay.
    g_fake.gp0.resize(2);
    ASSERT_EQ(dma_snapshot_read(a.data(), a.size()), 1);
    EXPECT_EQ(snapshot(), a);
    EXPECT_EQ(gpu_ws_linked_list_rank(), 0) << "rank restored";
    g_fake.cd_fifo = {};
    fake_run(200);
    EXPECT_EQ(g_fake.gp0.size(), gp0_live.size());
    EXPECT_EQ(dma_get_dicr(), dicr_live);
    // The clock is not wound back, so equal bytes also require that the saved state does not
    // depend on absolute time.
    EXPECT_EQ(snapshot(), after_live);
}

TEST_F(DmaListTest, CorruptSnapshotIsRefusedWithoutChangingState) {
    g_ls_replay_active = 1;
    start_list();
    fake_run(2);
    std::vector<uint8_t> good = snapshot();
    // Moves the live state away from the saved one, so that even a partly applied snapshot would
    // show up in the comparison below.
    start(4, 0x1000, 3, START | TO_DEV);
    dma_write(DICR, 1u << 22);
    const std::vector<uint8_t> before = snapshot();
    const int32_t rank = gpu_ws_linked_list_rank();

    EXPECT_EQ(dma_snapshot_read(good.data(), 252), 0);
    std::vector<uint8_t> bad_phase = good;
    // The walk record starts at byte 146, and its second byte is the phase, for which 4 is out of
    // range.
    bad_phase[146 + 1] = 4;
    EXPECT_EQ(dma_snapshot_read(bad_phase.data(), bad_phase.size()), 0);
    std::vector<uint8_t> bad_words = good;
    bad_words[146 + 4 + 4 * 4] = 9; // words sent above the node's count
    EXPECT_EQ(dma_snapshot_read(bad_words.data(), bad_words.size()), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(gpu_ws_linked_list_rank(), rank);
    EXPECT_EQ(dma_snapshot_read(good.data(), good.size()), 1);
    EXPECT_EQ(snapshot(), good);
}

// Records a start could never have made are refused whole, so a restored
// transfer cannot run 2^32 words or list nodes in one call; the largest
// values the controller itself reaches are accepted.
TEST_F(DmaListTest, SnapshotOutsideTheControllersLimitsIsRefused) {
    g_ls_replay_active = 1;
    start_list();
    fake_run(2);
    const std::vector<uint8_t> good = snapshot();
    // The three channel records are 18 bytes long. The cases patch the active byte at +0, the
    // words begun at +2, the words left at +6, the credit at +10 and the start address at +14.
    const size_t MDEC_IN = 92, MDEC_OUT = 110, CDROM = 128, WALK = 146;
    struct Field {
        size_t off;
        uint32_t value;
        int bytes = 4;
    };
    struct Case {
        const char* name;
        std::vector<Field> fields;
        bool accepted;
    };
    const uint32_t ALL = 0xFFFFFFFFu;
    // The limit on length is 0x80000 words: that value passes, and 0x80001 is refused even with a
    // single word left.
    const Case cases[] = {
        {"mdec-in 2^32 words", {{MDEC_IN, 1, 1}, {MDEC_IN + 2, ALL}, {MDEC_IN + 6, ALL}, {MDEC_IN + 10, ALL}}, false},
        {"mdec-in longer than a start", {{MDEC_IN, 1, 1}, {MDEC_IN + 2, 0x80001}, {MDEC_IN + 6, 1}}, false},
        {"mdec-out more left than begun", {{MDEC_OUT, 1, 1}, {MDEC_OUT + 2, 4}, {MDEC_OUT + 6, 5}}, false},
        {"cd-rom start outside RAM", {{CDROM, 1, 1}, {CDROM + 2, 4}, {CDROM + 6, 4}, {CDROM + 14, 0x800000}}, false},
        {"cd-rom start not aligned", {{CDROM, 1, 1}, {CDROM + 2, 4}, {CDROM + 6, 4}, {CDROM + 14, 0x1002}}, false},
        {"walk node limit 2^32", {{WALK + 32, ALL}}, false},
        {"walk node of 256 words", {{WALK + 16, 256}}, false},
        {"walk empty-node rank at its top", {{WALK + 40, 0x7FFFFFFFu}}, false},
        {"walk empty-node rank below -1", {{WALK + 40, 0xFFFFFFFEu}}, false},
        {"largest transfer, saturated credit",
         {{MDEC_IN, 1, 1}, {MDEC_IN + 2, 0x80000}, {MDEC_IN + 6, 0x80000}, {MDEC_IN + 10, ALL}}, true},
        {"cd-rom at the top of RAM", {{CDROM, 1, 1}, {CDROM + 2, 1}, {CDROM + 6, 1}, {CDROM + 14, 0x7FFFFC}}, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        for (const Field& f : c.fields) {
            // Patches the field lowest byte first, as the snapshot stores it.
            for (int i = 0; i < f.bytes; ++i) b[f.off + i] = (uint8_t)(f.value >> (8 * i));
        }
        // Starts each case from the good state, so a refused record can be checked to have changed
        // nothing.
        ASSERT_EQ(dma_snapshot_read(good.data(), good.size()), 1);
        EXPECT_EQ(dma_snapshot_read(b.data(), b.size()), c.accepted ? 1 : 0) << c.name;
        // An accepted record must also save back byte for byte, so no value may be silently
        // adjusted on loading.
        EXPECT_EQ(snapshot(), c.accepted ? b : good) << c.name;
    }
}

} // namespace
