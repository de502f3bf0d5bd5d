// The inline multiply/divide unit set and wait of a run: each does its
// work only while the devices fall due after it (a device due at the
// instruction, or at the end of the wait, takes the slow path), and then
// leaves the ready cycle and the batch as the unit would.
#include <gtest/gtest.h>

#include <cstring>

#include "psx_body.h"
#include "psx_guest_clock.h"

namespace {

constexpr uint64_t kClock = 0x1'0000'1000ull; // above 32 bits: the ready cycle keeps its high word
constexpr uint64_t kReady = 0x5555ull;

struct Machine {
    CPUState ctx;
    Machine(uint32_t batch)
    {
        std::memset(&ctx, 0, sizeof ctx);
        ctx.muldiv_ready_cycle = kReady;
        psx_cycle_count = kClock;
        g_psx_cyc_batch = batch;
    }
    ~Machine() { g_psx_cyc_batch = 0, psx_cycle_count = 0; }
};

} // namespace

TEST(BodyUnit, TheSetTakesTheReadyCycleOnlyBeforeTheDevicesFallDue)
{
    const struct {
        uint32_t batch, k;
        uint64_t dl;
        uint32_t latency;
        int done;
    } cases[] = {
        {100, 5, 106, 37, 1},                    // due the cycle after the instruction
        {100, 6, 106, 37, 0},                    // due at it
        {100, 0, 0, 7, 0},                       // dl 0: always the full path
        {0xFFFEFF00u, 0xF0, 0xFFFF0000u, 37, 1}, // dl at its top, the ready cycle past it
        {0xFFFEFF00u, 0x100, 0xFFFF0000u, 14, 0},
    };
    for (const auto& c : cases) {
        Machine m(c.batch);
        EXPECT_EQ(psx_body_unit_set(&m.ctx, c.k, c.dl, c.latency), c.done) << c.batch << "+" << c.k;
        EXPECT_EQ(m.ctx.muldiv_ready_cycle, c.done ? kClock + c.batch + c.k + c.latency : kReady);
        EXPECT_EQ(g_psx_cyc_batch, c.batch);
    }
}

TEST(BodyUnit, TheWaitGoesIntoTheBatchOnlyBeforeTheDevicesFallDue)
{
    const struct {
        uint32_t batch, k;
        uint64_t dl;
        int32_t w;
        int done;
        uint32_t batch_after;
        uint64_t ready_after;
    } cases[] = {
        {100, 3, 140, 36, 1, 136, kReady},    // due the cycle after the wait
        {100, 3, 139, 36, 0, 100, kReady},    // due at its end
        {100, 3, 120, 36, 0, 100, kReady},    // due inside it
        {100, 3, 0, 36, 0, 100, kReady},      // dl 0
        {100, 3, 104, 1, 1, 100, kReady - 1}, // one cycle: dropped, the ready cycle set back
        {100, 3, 103, 1, 0, 100, kReady},
        {100, 3, 104, 0, 1, 100, kReady},     // ready already: nothing to wait
        {100, 3, 104, -5, 1, 100, kReady},
        {100, 3, 103, -5, 0, 100, kReady},
    };
    for (const auto& c : cases) {
        Machine m(c.batch);
        EXPECT_EQ(psx_body_unit_wait(&m.ctx, c.k, c.dl, c.w), c.done) << "dl " << c.dl << " w " << c.w;
        EXPECT_EQ(g_psx_cyc_batch, c.batch_after) << "dl " << c.dl << " w " << c.w;
        EXPECT_EQ(m.ctx.muldiv_ready_cycle, c.ready_after) << "dl " << c.dl << " w " << c.w;
    }
}
