// The DMA controller and root counters on the real bus and clock: register
// writes through the memory bus, the device deadline built from their
// next-event answers, and the CPU hold of a GPU linked list.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"
#include "psx_guest_clock.h"
#include "cg_harness.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

struct DmaRuntimeTest : ::testing::Test {
    CPUState ctx;
    void SetUp() override {
        cg_harness_reset_machine(ctx);
    }
};

TEST_F(DmaRuntimeTest, TimerIrqArrivesOnItsCycleThroughTheDeadline) {
    for (uint32_t target : {1u, 700u, 5000u, 20000u}) {
        SetUp();
        psx_write_word(0x1F801108, target);
        psx_write_word(0x1F801104, 0x58);
        const uint64_t t0 = psx_get_cycle_count();
        // One-cycle charges through the batch: the batch must flush at the
        // deadline the counter's answer set, not later.
        while (!(i_stat & 0x10) && psx_get_cycle_count() - t0 < 100000) psx_cyc_charge(1);
        psx_cyc_batch_flush();
        // a mode write over the bus holds the reset counter 6 cycles first
        EXPECT_EQ(psx_get_cycle_count() - t0, target + 6) << "target " << target;
    }
}

TEST_F(DmaRuntimeTest, DelayedCompletionRaisesOnItsCycle) {
    psx_write_word(0x1F8010F0, 0x00080000); // SPU channel
    psx_write_word(0x1F8010F4, (1u << 23) | (1u << 20));
    psx_write_word(0x1F8010C0, 0x1000);
    psx_write_word(0x1F8010C4, 2);
    psx_write_word(0x1F8010C8, 0x01000001);
    const uint64_t t0 = psx_get_cycle_count();
    while (!(i_stat & 0x8) && psx_get_cycle_count() - t0 < 100000) psx_cyc_charge(1);
    psx_cyc_batch_flush();
    EXPECT_EQ(psx_get_cycle_count() - t0, 2u * 48u);
    EXPECT_EQ(psx_read_word(0x1F8010C8) & 0x01000000u, 0u);
}

TEST_F(DmaRuntimeTest, GpuListHoldsTheCpuForTheWalk) {
    // 0x8000: 2 NOP words -> 0x8100: empty -> 0x8200: 3 NOP words -> end.
    psx_host_write_word(0x8000, 0x02008100);
    psx_host_write_word(0x8100, 0x00008200);
    psx_host_write_word(0x8200, 0x03FFFFFF);
    psx_write_word(0x1F8010F0, 0x07654321 | 0x800);
    psx_write_word(0x1F8010F4, (1u << 23) | (1u << 18));
    psx_write_word(0x1F8010A0, 0x8000);
    psx_write_word(0x1F8010A4, 0);
    const uint64_t t0 = psx_get_cycle_count();
    psx_write_word(0x1F8010A8, 0x01000401);
    EXPECT_EQ(psx_get_cycle_count() - t0, 3u + 1u + 4u);
    EXPECT_EQ(psx_read_word(0x1F8010A8) & 0x01000000u, 0u);
    EXPECT_EQ(psx_read_word(0x1F8010A0), 0xFFFFFFu);
    EXPECT_NE(i_stat & 0x8, 0u);
    EXPECT_EQ(psx_read_word(0x1F8010F4) >> 24, 0x80u | 0x04u);
}

TEST_F(DmaRuntimeTest, OrderingTableClearThroughTheBus) {
    psx_write_word(0x1F8010F0, 0x08000000);
    psx_write_word(0x1F8010E0, 0x80001000);
    psx_write_word(0x1F8010E4, 4);
    psx_write_word(0x1F8010E8, 0x11000002);
    EXPECT_EQ(psx_read_word(0x80001000), 0xFFCu);
    EXPECT_EQ(psx_read_word(0x80000FF4), 0xFFFFFFu);
    EXPECT_EQ(psx_read_word(0x1F8010E8), 0x2u);
}

} // namespace
