/*
 * Drives the three root counters through their registers, moves time by hand and checks the
 * counters, mode flags and interrupts that result. The fixture resets the fakes before each test,
 * and the raised interrupts collect in g_fake.irqs, where the tests count them by line or read
 * their cycles. A typical test writes the target, then the mode, then advances, since the mode
 * write restarts the counter and drops any partial tick. Reading the mode register clears its
 * reached flags, so the order and number of mode reads matter.
 */
#include <gtest/gtest.h>

#include "core/timers.h"
#include "core/device_deps.h"
#include "dma_test_fakes.h"

namespace {

// Each timer has its counter at offset 0, mode at 4 and target at 8, so reg(2, 4) is 0x1F801124.
const uint32_t T0 = 0x1F801100, STRIDE = 0x10;
uint32_t reg(int t, uint32_t off) { return T0 + STRIDE * t + off; }

struct TimersTest : ::testing::Test {
    void SetUp() override { fake_reset(); }
    uint16_t counter(int t) { return (uint16_t)timers_read(reg(t, 0)); }
    int irq_count(uint32_t line) {
        int n = 0;
        for (auto& e : g_fake.irqs) n += e.line == line;
        return n;
    }
};

struct SourceCase {
    int timer;
    uint32_t source;      // mode bits 8-9
    uint32_t cycles;
    uint16_t expected;    // counter after the cycles
};

TEST_F(TimersTest, ClockSourcesTickAtTheirRates) {
    // Some rows stop just short of a tick to show rounding down: 1004 / 5 leaves 4 cycles over,
    // 807 / 8 leaves 7, and the h-blank row ends one cycle before its fourth line.
    const SourceCase cases[] = {
        {0, 0, 1000, 1000}, {0, 2, 1000, 1000},          // system clock
        {0, 1, 1000, 200},  {0, 3, 1004, 200},           // dot clock: every 5 cycles
        {1, 0, 3000, 3000}, {1, 1, 2146 * 3 + 2145, 3},  // h-blank: one line
        {2, 0, 800, 800},   {2, 1, 800, 800},            // system clock
        {2, 2, 800, 100},   {2, 3, 807, 100},            // system clock / 8
    };
    for (const auto& c : cases) {
        fake_reset();
        timers_write(reg(c.timer, 4), c.source << 8);
        timers_advance(c.cycles);
        EXPECT_EQ(counter(c.timer), c.expected) << "timer " << c.timer << " source " << c.source;
    }
}

TEST_F(TimersTest, PrescalerCarriesAcrossAdvancesAndModeWriteDiscardsIt) {
    timers_write(reg(2, 4), 2u << 8);
    timers_advance(7);
    EXPECT_EQ(counter(2), 0);
    timers_advance(1);
    EXPECT_EQ(counter(2), 1);

    // Had these 5 cycles survived the mode write, the next 5 would make 10 and give a tick.
    // Dropped, they leave 5, and 3 more complete the 8.
    timers_advance(5); // partial tick of 5/8
    timers_write(reg(2, 4), 2u << 8);
    timers_advance(5);
    EXPECT_EQ(counter(2), 0) << "mode write must drop the partial prescaler count";
    timers_advance(3);
    EXPECT_EQ(counter(2), 1);

    g_psx_hblank_cycles = 2157; // 50 Hz line
    timers_write(reg(1, 4), 1u << 8);
    timers_advance(2156);
    EXPECT_EQ(counter(1), 0);
    timers_advance(1);
    EXPECT_EQ(counter(1), 1);
}

TEST_F(TimersTest, TargetIrqRepeatAndOneShot) {
    // Repeat + reset at target + IRQ at target, pulse mode.
    timers_write(reg(0, 8), 100);
    // 0x58 is 0x08 (reset at target), 0x10 (IRQ at target) and 0x40 (repeat).
    timers_write(reg(0, 4), 0x58);
    timers_advance(99);
    EXPECT_EQ(irq_count(4), 0);
    timers_advance(1);
    EXPECT_EQ(irq_count(4), 1);
    EXPECT_EQ(counter(0), 0) << "reset at target";
    // From 0, 250 ticks reach the target at 100 and 200 and leave 50, which brings the total to
    // three interrupts.
    timers_advance(250);
    EXPECT_EQ(irq_count(4), 3);
    EXPECT_EQ(counter(0), 50);
    EXPECT_NE(timers_read(reg(0, 4)) & 0x400, 0u) << "pulse mode leaves the request idle";

    // One-shot: fires once, then bits 4/5 read clear.
    timers_write(reg(1, 8), 10);
    // Without 0x40 the timer is one-shot: the counter still resets at 10 and reaches it again, but
    // only the first time raises the line.
    timers_write(reg(1, 4), 0x18);
    timers_advance(100);
    EXPECT_EQ(irq_count(5), 1);
    // Read once into a local, because the read itself clears bits 11 and 12 and a second read
    // would lose the target flag.
    const uint32_t mode = timers_read(reg(1, 4));
    EXPECT_EQ(mode & 0x30, 0u);
    EXPECT_NE(mode & 0x800, 0u);
    timers_advance(100000);
    EXPECT_EQ(irq_count(5), 1);
    uint64_t fired = 0;
    timers_get_debug(1, nullptr, nullptr, nullptr, &fired);
    EXPECT_EQ(fired, 1u);
}

TEST_F(TimersTest, OverflowIrqAndTargetZeroHitsBothOnOneStep) {
    timers_write(reg(2, 4), 0x60); // overflow IRQ, repeat
    timers_advance(65535);
    EXPECT_EQ(irq_count(6), 0);
    timers_advance(1);
    EXPECT_EQ(irq_count(6), 1);
    EXPECT_EQ(counter(2), 0);
    EXPECT_EQ(timers_read(reg(2, 4)) & 0x1800, 0x1800u) << "the wrap also reaches target 0";

    // Target 0 with reset: a full 65536 ticks, target and overflow together.
    timers_write(reg(0, 8), 0);
    // Target 0 does not hold the counter at 0: it is reached only by the wrap, so target and
    // overflow each raise the line on that one step.
    timers_write(reg(0, 4), 0x08 | 0x10 | 0x20 | 0x40);
    timers_advance(65535);
    EXPECT_EQ(irq_count(4), 0);
    timers_advance(1);
    EXPECT_EQ(irq_count(4), 2);
    EXPECT_EQ(counter(0), 0);
    EXPECT_EQ(timers_read(reg(0, 4)) & 0x1800, 0x1800u);
}

TEST_F(TimersTest, ToggleModeRaisesOnEveryOtherFiring) {
    timers_write(reg(0, 8), 10);
    // 0x80 makes each firing flip bit 10, which the mode write left set. The line is raised only
    // when the bit goes to 0, so the second and fourth firings are silent.
    timers_write(reg(0, 4), 0x08 | 0x10 | 0x40 | 0x80);
    std::vector<uint32_t> bit10;
    for (int i = 0; i < 5; ++i) {
        timers_advance(10);
        bit10.push_back(timers_read(reg(0, 4)) & 0x400);
    }
    EXPECT_EQ(irq_count(4), 3) << "raised on firings 1, 3 and 5";
    EXPECT_EQ(bit10, (std::vector<uint32_t>{0, 0x400, 0, 0x400, 0}));
}

TEST_F(TimersTest, ModeReadAcknowledgesReachedFlags) {
    timers_write(reg(1, 8), 5);
    timers_write(reg(1, 4), 0);
    timers_advance(65536);
    // The first read returns both flags and clears them, which the identical read below shows.
    EXPECT_EQ(timers_read(reg(1, 4)) & 0x1800, 0x1800u);
    EXPECT_EQ(timers_read(reg(1, 4)) & 0x1800, 0u);
    EXPECT_EQ(g_fake.irqs.size(), 0u) << "no IRQ without bits 4/5";
}

TEST_F(TimersTest, RegisterWritesAndUnmappedOffsets) {
    timers_write(reg(0, 0), 0x12345);
    timers_write(reg(0, 8), 0xABCDE);
    EXPECT_EQ(timers_read(reg(0, 0)), 0x2345u);
    EXPECT_EQ(timers_read(reg(0, 8)), 0xBCDEu);
    timers_write(reg(0, 4), 0xFFFFFFFF);
    EXPECT_EQ(timers_read(reg(0, 4)), 0x7FFu) << "bits 0-9 kept, bit 10 set, 11/12 clear";
    EXPECT_EQ(timers_read(reg(0, 0)), 0u) << "mode write resets the counter";
    // Offset 0xC lies between timer 0's target and timer 1, and 0x1F801130 is where a fourth timer
    // would start; both read as 0.
    EXPECT_EQ(timers_read(reg(0, 0xC)), 0u);
    EXPECT_EQ(timers_read(0x1F801130), 0u);
    timers_write(0x1F801130, 5); // ignored, no crash
}

struct HorizonCase {
    int timer;
    uint32_t mode;
    uint16_t target;
    uint32_t pre_cycles;
    uint32_t expected;
};

TEST_F(TimersTest, CyclesToIrqMatchesWhenTheIrqFires) {
    // Row two needs 10 ticks of 5 cycles, less the 3 already carried: 47. In the last row 16
    // cycles put the counter at 2, past target 1, so the wrap 65534 ticks away comes first.
    const HorizonCase cases[] = {
        {0, 0x50, 300, 0, 300},                 // target, system clock
        {0, 0x150, 10, 3, 47},                  // dot clock, 3 cycles carried
        {1, 0x160, 0, 0, 65536u * 2146},        // overflow on h-blank
        {2, 0x270, 0xFFFF, 0, 0xFFFFu * 8},     // target before overflow, /8
        {2, 0x270, 1, 16, 65534u * 8},          // overflow nearer than target 1
    };
    for (const auto& c : cases) {
        fake_reset();
        timers_write(reg(c.timer, 8), c.target);
        timers_write(reg(c.timer, 4), c.mode);
        timers_advance(c.pre_cycles);
        const uint32_t line = 4 + c.timer;
        // The last row already passes its target during pre_cycles, and that interrupt must not
        // count below.
        g_fake.irqs.clear();
        EXPECT_EQ(timers_cycles_to_irq(1u << line), c.expected) << "timer " << c.timer;
        // With this timer's line masked out no other timer has an interrupt enabled, and
        // 0xFFFFFFFF stands for none coming.
        EXPECT_EQ(timers_cycles_to_irq(~(1u << line)), 0xFFFFFFFFu);
        timers_advance(c.expected - 1);
        EXPECT_EQ(irq_count(line), 0);
        timers_advance(1);
        EXPECT_EQ(irq_count(line), 1);
    }
}

TEST_F(TimersTest, DeadlineServiceFiresExactlyAtTheEvent) {
    // The fake clock services devices using these answers; a long run must
    // deliver each IRQ on its exact cycle.
    timers_write(reg(0, 8), 1000);
    timers_write(reg(0, 4), 0x58);
    timers_write(reg(2, 4), 0x260);
    fake_run(600000);
    std::vector<uint64_t> t0, t2;
    for (auto& e : g_fake.irqs) (e.line == 4 ? t0 : t2).push_back(e.cycle);
    ASSERT_EQ(t0.size(), 600u);
    for (size_t i = 0; i < t0.size(); ++i) EXPECT_EQ(t0[i], 1000 * (i + 1));
    ASSERT_EQ(t2.size(), 1u);
    EXPECT_EQ(t2[0], 65536u * 8);
}

TEST_F(TimersTest, SnapshotRoundTrip) {
    timers_write(reg(0, 8), 77);
    timers_write(reg(0, 4), 0x1D8);
    timers_write(reg(2, 4), 0x200);
    // Stops both timers in mid-tick: 1234 cycles leave 4 of 5 on timer 0 and 2 of 8 on timer 2, so
    // the partial counts must survive too.
    timers_advance(1234);
    uint16_t c[3], t[3];
    uint32_t m[3], g[3], f[3];
    timers_get_snapshot(c, m, t, g, f);
    const uint32_t expect_next = timers_cycles_to_irq(0xFFFFFFFF);
    // Wipes the live state, so that matching values below can come only from the restored
    // snapshot.
    timers_init();
    timers_set_snapshot(c, m, t, g, f);
    uint16_t c2[3], t2[3];
    uint32_t m2[3], g2[3], f2[3];
    timers_get_snapshot(c2, m2, t2, g2, f2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c[i], c2[i]);
        EXPECT_EQ(m[i], m2[i]);
        EXPECT_EQ(t[i], t2[i]);
        EXPECT_EQ(g[i], g2[i]);
        EXPECT_EQ(f[i], f2[i]);
    }
    EXPECT_EQ(f[2], 1234u % 8);
    EXPECT_EQ(timers_cycles_to_irq(0xFFFFFFFF), expect_next);
}

} // namespace
