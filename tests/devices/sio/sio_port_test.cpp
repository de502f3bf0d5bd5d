// The port's exchange and timing: shift time, acknowledge delay and its two
// visible STAT reads, interrupt 7 gating, the transmit buffer, gated and
// cancelled writes, the select line, reset, routing by port and bus owner,
// the synchronous-reply switch and the present hold during card transfers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/psx_switches.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "psx_guest_clock.h"
#include "sio_script.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using namespace siotest;

// Every test here starts with one pad in port 0 and nothing in port 1, unless it changes that
// itself.
class SioPort : public PortTest {
protected:
    void SetUp() override
    {
        // The base resets the port first and the pad is plugged in afterwards, the same order used
        // by the tests that call sio_init again.
        PortTest::SetUp();
        sio_set_pad_connected(0, 1);
    }
};

TEST_F(SioPort, ReplyAfterShiftTimeAcknowledgeAfterDelayVisibleForTwoReads)
{
    select(0);
    sio_write(kData, 0x01);
    // The deadline is the port's next event, not the interrupt itself: 1088 cycles to the end of
    // the shift, then 170 more once the reply is in.
    EXPECT_EQ(sio_cycles_to_irq(0x80), kShift);
    EXPECT_EQ(sio_peek_stat() & 0x7u, 0u) << "busy: transmit ready and done cleared";
    sio_advance(kShift - 1);
    EXPECT_EQ(sio_peek_stat() & 0x2u, 0u) << "no reply one cycle early";
    sio_advance(1);
    // Mask 0x87 takes the two ready bits, the reply bit and acknowledge bit 7; 0x7 means all but
    // the acknowledge are up.
    EXPECT_EQ(sio_peek_stat() & 0x87u, 0x7u) << "reply in, acknowledge not yet visible";
    EXPECT_EQ(sio_read(kData), 0xFFu);
    EXPECT_EQ(sio_cycles_to_irq(0x80), kAckDelay);
    sio_advance(kAckDelay - 1);
    EXPECT_EQ(i_stat & 0x80u, 0u);
    sio_advance(1);
    EXPECT_NE(i_stat & 0x80u, 0u) << "interrupt 7 exactly 1088 + 170 cycles after the write";
    // Reading STAT through sio_read has a side effect: each read uses up one of the two that can
    // see the acknowledge, so the order and number of these three reads matter.
    EXPECT_NE(sio_read(kStat) & 0x280u, 0u);
    EXPECT_NE(sio_read(kStat) & 0x80u, 0u) << "second read still sees the acknowledge";
    EXPECT_EQ(sio_read(kStat) & 0x80u, 0u) << "third read does not";
    EXPECT_EQ(g_sio_timing_active, 0u);
    // 0xFFFFFFFF is the answer when nothing is due.
    EXPECT_EQ(sio_cycles_to_irq(0x80), 0xFFFFFFFFu);
}

// The enable is CTRL bit 12 (0x1003 against 0x0003). Either moment is enough: an enable seen at
// the write still counts if it is gone when the acknowledge fires, and one set only during the
// delay counts too.
TEST_F(SioPort, InterruptNeedsTheEnableAtTheWriteOrWhenTheAcknowledgeFires)
{
    struct Case {
        bool at_write, at_fire, irq;
    } cases[] = {{true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enable at write " << c.at_write << ", at fire " << c.at_fire);
        // A full reset per case keeps the previous case's STAT bits and pending acknowledge out of
        // this one.
        sio_init();
        sio_set_pad_connected(0, 1);
        i_stat = 0;
        sio_write(kCtrl, c.at_write ? 0x1003 : 0x0003);
        sio_write(kData, 0x01);
        sio_advance(kShift);
        // Rewritten between the end of the shift and the acknowledge. Bits 0 and 1 stay set in
        // both values, so only the interrupt enable changes and the exchange is not cancelled.
        sio_write(kCtrl, c.at_fire ? 0x1003 : 0x0003);
        sio_advance(kAckDelay);
        EXPECT_EQ((i_stat & 0x80u) != 0, c.irq);
        const uint16_t stat = sio_read(kStat);
        EXPECT_NE(stat & 0x80u, 0u) << "the acknowledge level shows either way";
        // STAT bit 9 follows the interrupt, while bit 7 follows the pad's acknowledge alone.
        EXPECT_EQ((stat & 0x200u) != 0, c.irq);
    }
}

TEST_F(SioPort, BufferedByteFollowsTheFirstAndAThirdIsDropped)
{
    select(0);
    sio_write(kData, 0x01);
    sio_write(kData, 0x42);
    sio_write(kData, 0x00); // shifter and buffer busy: dropped
    uint64_t pace[16];
    sio_get_pace_state(pace);
    EXPECT_EQ(pace[9], 1u) << "one write buffered";
    EXPECT_EQ(pace[10], 1u) << "one write dropped";
    // Counted from the first write, the first shift ends at 1088, its acknowledge falls at 1258
    // and the second shift ends at 2176. The next event is therefore 170 cycles away, not 1088.
    sio_advance(kShift);
    EXPECT_EQ(sio_read(kData), 0xFFu);
    EXPECT_EQ(sio_cycles_to_irq(0x80), kAckDelay) << "second byte shifting, first acknowledge due first";
    // This step runs past the first acknowledge at 1258 and stops exactly at 2176, when the second
    // reply lands.
    sio_advance(kShift);
    EXPECT_EQ(sio_read(kData), 0x41u) << "the buffered command byte went out right after";
    sio_advance(kAckDelay);
    // 0x5A is the third reply of a poll. Had the dropped 0x00 gone out, this byte would be the
    // fourth and the pad would answer 0xFF.
    EXPECT_EQ(send(0, 0x00).byte, 0x5Au) << "the dropped byte never reached the pad";
}

// Callers may advance by any amount, so one call must handle several events in order. The 2 * 1088
// + 170 = 2346 cycles cover two shifts and both acknowledges.
TEST_F(SioPort, OneLongAdvanceEqualsCycleByCycleSteps)
{
    struct Result {
        uint32_t seq, istat;
        uint16_t stat;
        uint8_t rx;
    };
    // Each run resets the port itself, so the two start alike. The sequence counter is not cleared
    // by sio_init, which is why it is compared by difference below.
    auto run = [](bool stepwise) {
        sio_init();
        sio_set_pad_connected(0, 1);
        i_stat = 0;
        select(0);
        sio_write(kData, 0x01);
        sio_write(kData, 0x42);
        if (stepwise)
            for (uint32_t i = 0; i < 2 * kShift + kAckDelay; ++i) sio_advance(1);
        else
            sio_advance(2 * kShift + kAckDelay);
        return Result{sio_get_seq(), i_stat, sio_peek_stat(), sio_peek_rx_data()};
    };
    const uint32_t seq0 = sio_get_seq();
    const Result a = run(false);
    const Result b = run(true);
    EXPECT_EQ(a.seq - seq0, 2u);
    EXPECT_EQ(b.seq - a.seq, 2u);
    EXPECT_EQ(a.istat, b.istat);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.rx, 0x41u);
    EXPECT_EQ(b.rx, 0x41u);
    EXPECT_NE(a.istat & 0x80u, 0u);
}

TEST_F(SioPort, WriteWithTransmitDisabledOnlyCounts)
{
    // Bit 1 keeps the select line up while bit 0, transmit enable, is clear, so only the missing
    // enable can stop the byte.
    sio_write(kCtrl, 0x0002);
    const uint32_t seq = sio_get_seq(), gated = sio_get_tx_gated(), writes = sio_get_tx_writes();
    const uint16_t stat = sio_peek_stat();
    sio_write(kData, 0x01);
    sio_advance(3 * kShift);
    EXPECT_EQ(sio_get_seq(), seq);
    EXPECT_EQ(sio_peek_stat(), stat);
    // A gated write raises both counters, and the CTRL value is recorded even though nothing is
    // sent.
    EXPECT_EQ(sio_get_tx_gated(), gated + 1);
    EXPECT_EQ(sio_get_tx_writes(), writes + 1);
    EXPECT_EQ(sio_get_last_ctrl_on_tx(), 0x0002u);
    EXPECT_EQ(g_sio_timing_active, 0u);
}

TEST_F(SioPort, ClearingTransmitEnableCancelsTheByteInFlight)
{
    select(0);
    const uint32_t seq = sio_get_seq();
    sio_write(kData, 0x01);
    sio_advance(100);
    sio_write(kCtrl, 0x1002); // select stays, transmit off
    // The ready bits return with the control write itself, without waiting for the rest of the
    // 1088 cycles.
    EXPECT_EQ(sio_peek_stat() & 0x5u, 0x5u);
    EXPECT_EQ(g_sio_timing_active, 0u);
    sio_advance(2 * kShift);
    EXPECT_EQ(sio_get_seq(), seq) << "the byte never arrived";
}

TEST_F(SioPort, LastPadReplyLeavesReadyBitsWithoutAcknowledge)
{
    select(0);
    // A plain poll is five bytes; the pad acknowledges the first four, and the fifth is written by
    // hand below.
    for (uint8_t b : {0x01, 0x42, 0x00, 0x00}) EXPECT_TRUE(send(0, b).ack);
    i_stat = 0;
    sio_write(kData, 0x00);
    sio_advance(kShift + kAckDelay);
    // The reply is left unread, so bit 1 stays up with the two ready bits; bits 7 and 9 must be
    // clear.
    EXPECT_EQ(sio_read(kStat) & 0x287u, 0x7u);
    EXPECT_EQ(i_stat & 0x80u, 0u);
    EXPECT_EQ(g_sio_timing_active, 0u);
    deselect();
}

TEST_F(SioPort, AnAcknowledgeStillShowingIsNotTakenForTheNextBytes)
{
    // a driver that clears only I_STAT: STAT bit 7 of the previous byte is
    // still up when the pad's unacknowledged last byte arrives
    select(0);
    // send() is avoided on purpose of the case: it reads STAT and writes CTRL bit 4, and either
    // could take down the level that has to remain.
    for (uint8_t b : {0x01, 0x42, 0x00, 0x00}) {
        i_stat = 0;
        sio_write(kData, b);
        sio_advance(kShift + kAckDelay);
        ASSERT_NE(i_stat & 0x80u, 0u);
    }
    i_stat = 0;
    sio_write(kData, 0x00);
    sio_advance(kShift + kAckDelay);
    EXPECT_EQ(i_stat & 0x80u, 0u) << "no acknowledge from the pad, so no interrupt";
    EXPECT_EQ(sio_peek_stat() & 0x80u, 0u);
    deselect();
}

TEST_F(SioPort, MaskedLineMeansNoDeadlineEvenWhileShifting)
{
    select(0);
    sio_write(kData, 0x01);
    EXPECT_EQ(sio_cycles_to_irq(0x7F), 0xFFFFFFFFu);
    EXPECT_EQ(sio_cycles_to_irq(0xFFFFFFFFu), kShift);
    sio_advance(1000);
    EXPECT_EQ(sio_cycles_to_irq(0x80), kShift - 1000);
}

TEST_F(SioPort, AdvanceCountsOnlyNonZeroCallsAndWorkOnlyWhenTiming)
{
    const uint64_t called = sio_get_advance_called(), work = sio_get_advance_with_work();
    sio_advance(0);
    EXPECT_EQ(sio_get_advance_called(), called);
    sio_advance(5);
    EXPECT_EQ(sio_get_advance_called(), called + 1);
    // No byte is in flight yet, so the call is counted but does no work.
    EXPECT_EQ(sio_get_advance_with_work(), work);
    select(0);
    sio_write(kData, 0x01);
    sio_advance(5);
    EXPECT_EQ(sio_get_advance_with_work(), work + 1);
}

TEST_F(SioPort, SelectDropEndsAnExchangeMidway)
{
    // Two bytes leave the poll unfinished when transact() deselects. If the pad kept its place,
    // the next 0x01 would be answered with 0x5A instead of 0xFF.
    transact(0, {0x01, 0x42});
    const auto r = transact(0, {0x01, 0x42, 0x00, 0x00, 0x00});
    EXPECT_EQ(bytes_of(r), (std::vector<uint8_t>{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
}

TEST_F(SioPort, BothPortsAreRoutedByControlBit13)
{
    // With port 0 empty, an acknowledge there would mean that a byte had been routed to the wrong
    // pad. Port 1 is selected with CTRL 0x3003.
    sio_set_pad_connected(0, 0);
    sio_set_pad_connected(1, 1);
    const auto none = transact(0, {0x01, 0x42});
    EXPECT_FALSE(none[0].ack);
    const auto r = transact(1, {0x01, 0x42, 0x00, 0x00, 0x00});
    EXPECT_EQ(bytes_of(r), (std::vector<uint8_t>{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
    expect_acked_but_last(r);
}

TEST_F(SioPort, CardIsReachedOnlyAfterTheSelectLineDrops)
{
    psxtest::TempDir dir("sio_port");
    ASSERT_EQ(memcard_init(dir.str().c_str()), 2);
    select(0);
    // A complete poll does not release the bus: the pad owns it until deselect, so the 0x81 that
    // follows cannot open the card.
    for (uint8_t b : {0x01, 0x42, 0x00, 0x00, 0x00}) send(0, b);
    const Reply to_pad = send(0, 0x81);
    EXPECT_EQ(to_pad.byte, 0xFFu);
    EXPECT_FALSE(to_pad.ack) << "within the pad's selection 0x81 goes to the pad";
    deselect();

    // a finished card command, then the pad within the same selection
    select(0);
    // The card differs from the pad here: once its eight-byte command has finished, it gives up
    // the bus without a deselect and 0x01 reaches the pad.
    std::vector<Reply> id;
    for (uint8_t b : {0x81, 0x53, 0, 0, 0, 0, 0, 0}) id.push_back(send(0, b));
    EXPECT_EQ(id[1].byte, 0x08u);
    EXPECT_EQ(id.back().byte, 0x80u);
    EXPECT_EQ(send(0, 0x01).ack, true);
    EXPECT_EQ(send(0, 0x42).byte, 0x41u);
    deselect();
    // The slots are emptied before dir goes out of scope and its directory with it.
    memcard_init_slots(nullptr, nullptr);
}

TEST_F(SioPort, ResetBitClearsRegistersAndExchanges)
{
    psxtest::TempDir dir("sio_reset");
    ASSERT_EQ(memcard_init(dir.str().c_str()), 2);
    // Nonzero values, so that reading zero after the reset proves something.
    sio_write(0x1F801048u, 0x000D);
    sio_write(0x1F80104Eu, 0x0088);
    select(0);
    for (uint8_t b : {0x81, 0x52, 0x00}) send(0, b);
    EXPECT_TRUE(sio_card_protocol_active());
    // Leaves a byte shifting within an open card command, so the reset has both to end.
    sio_write(kData, 0x00);
    sio_write(kCtrl, 0x0040);
    EXPECT_FALSE(sio_card_protocol_active());
    EXPECT_EQ(sio_peek_stat(), 0x0005u);
    // The reset bit is not kept: CTRL reads back 0, not 0x0040.
    EXPECT_EQ(sio_read(kCtrl), 0u);
    EXPECT_EQ(sio_read(0x1F801048u), 0u);
    EXPECT_EQ(sio_read(0x1F80104Eu), 0u);
    EXPECT_EQ(g_sio_timing_active, 0u);
    const auto r = transact(0, {0x01, 0x42, 0x00, 0x00, 0x00});
    EXPECT_EQ(r[1].byte, 0x41u) << "a fresh selection reaches the pad";
    memcard_init_slots(nullptr, nullptr);
}

TEST_F(SioPort, OtherRegistersAreStoredAndUnknownAddressesReadZero)
{
    sio_write(0x1F801048u, 0x000D);
    sio_write(0x1F80104Eu, 0x0088);
    sio_write(kStat, 0xFFFF);
    EXPECT_EQ(sio_read(0x1F801048u), 0x000Du);
    EXPECT_EQ(sio_read(0x1F80104Eu), 0x0088u);
    EXPECT_EQ(sio_peek_stat(), 0x0005u) << "JOY_STAT ignores writes";
    sio_write(0x1F801054u, 0x1234);
    EXPECT_EQ(sio_read(0x1F801054u), 0u);
    EXPECT_EQ(sio_read(0x1F80105Eu), 0u);
}

// The hold depends on when the last byte moved, measured on psx_cycle_count. It lasts while less
// than a sixth of a second has passed, and ends at once on deselect.
TEST_F(SioPort, PresentIsHeldWhileACardTransferMoves)
{
    psxtest::TempDir dir("sio_hold");
    ASSERT_EQ(memcard_init(dir.str().c_str()), 2);
    EXPECT_FALSE(sio_hold_present_for_card());
    select(0);
    for (uint8_t b : {0x81, 0x52, 0x00}) send(0, b);
    EXPECT_TRUE(sio_hold_present_for_card());
    // The cycle counter is global, so it is put back at the end for later tests.
    const uint64_t start = psx_cycle_count;
    psx_cycle_count += PSX_CYCLES_PER_SECOND / 6 - 1;
    EXPECT_TRUE(sio_hold_present_for_card());
    psx_cycle_count += 1;
    EXPECT_FALSE(sio_hold_present_for_card()) << "a stalled transfer stops holding after a sixth of a second";
    send(0, 0x00);
    EXPECT_TRUE(sio_hold_present_for_card()) << "a byte moved";
    deselect();
    EXPECT_FALSE(sio_hold_present_for_card());
    psx_cycle_count = start;
    memcard_init_slots(nullptr, nullptr);
}

// In this mode the reply is ready at the write, but the acknowledge keeps its usual time. The
// deadline is thus a single 1088 + 170 = 1258 cycles, with no earlier event for the end of the
// shift.
TEST(SioSyncReply, PadBytesAreAnsweredAtOnceWithTheAcknowledgeLater)
{
    // The switch is set for the whole process, so the body runs in one of its own and repeats the
    // fixture's setup there.
    EXPECT_IN_FRESH_PROCESS({
        psx_switch_set(PSX_SW_SIO_PAD_SYNC_RX, "1");
        memcard_init_slots(nullptr, nullptr);
        sio_init();
        sio_set_pad_connected(0, 1);
        i_stat = 0;
        select(0);
        sio_write(kData, 0x01);
        EXPECT_NE(sio_peek_stat() & 0x2u, 0u) << "reply without shift time";
        EXPECT_EQ(sio_peek_stat() & 0x85u, 0u) << "busy until the acknowledge";
        EXPECT_EQ(sio_read(kData), 0xFFu);
        EXPECT_EQ(sio_cycles_to_irq(0x80), kShift + kAckDelay);
        sio_advance(kShift + kAckDelay - 1);
        EXPECT_EQ(i_stat & 0x80u, 0u);
        sio_advance(1);
        EXPECT_NE(i_stat & 0x80u, 0u);
        sio_write(kCtrl, 0x1013);
        sio_write(kData, 0x42);
        EXPECT_EQ(sio_read(kData), 0x41u);
        SioArmAuditSet audit;
        sio_get_card_arm_audit(&audit);
        EXPECT_EQ(audit.pad.tx_total, 2u);
        EXPECT_EQ(audit.pad.armed, 2u);
    });
}

}  // namespace
