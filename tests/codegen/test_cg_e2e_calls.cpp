// The calls program translated and run end to end: nested, recursive and
// pointer calls, a jump-table switch, division; then the same program
// interpreted must leave the same registers, results and cycle count.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"
#include "overlay/interp_exec.h"

namespace {

// The guest program's computation, on the host.
unsigned classify(unsigned v)
{
    switch (v % 9) {
    case 0: return 11;
    case 1: return v * 3;
    case 2: return v ^ 0x55;
    case 3: return 7;
    case 4: return v >> 1;
    case 5: return v + 100;
    case 6: return 0;
    case 7: return v & 0xF0;
    default: return 1;
    }
}
unsigned fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
unsigned divmix(int a, int b) { return unsigned(a / b) + unsigned(a % b); }

struct Outcome {
    uint32_t v0, results[4];
    uint64_t cycles, interpreted;
    CPUState ctx;
    std::vector<uint8_t> ram;
};

Outcome run(bool native)
{
    Outcome o{};
    cg_harness_load(o.ctx, CG_CALLS_EXE, native);
    const uint64_t insns = g_dirty_ram_insns_run;
    o.v0 = cg_harness_run_program(o.ctx);
    o.interpreted = g_dirty_ram_insns_run - insns;
    o.cycles = cg_harness_cycles();
    for (int i = 0; i < 4; i++)
        o.results[i] = cg_harness_ram_word(0x1F0000u + 4 * i);
    o.ram.assign(cg_harness_ram(), cg_harness_ram() + 0x200000);
    return o;
}

TEST(CodegenEndToEnd, CallsProgramRunsNativelyAndMatchesTheInterpreter)
{
    unsigned acc = 1;
    for (unsigned i = 0; i < 30; i++)
        acc = (i % 3 == 0) ? acc + (i + 1) : (i % 3 == 1) ? acc * (i + 1) : acc ^ ((i + 1) << 3);
    unsigned s = 0;
    for (unsigned i = 0; i < 50; i++)
        s += classify(i * 13 + 5);
    const uint32_t want[4] = {acc, fib(15), s, divmix(-1000, 7) + divmix(123456, -11)};

    const Outcome nat = run(true);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(nat.results[i], want[i]) << i;
    EXPECT_EQ(nat.v0, want[0] ^ want[1] ^ want[2] ^ want[3]);
    EXPECT_EQ(nat.interpreted, 0u); // every PC had a translated row

    const Outcome itp = run(false);
    EXPECT_GT(itp.interpreted, 1000u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(itp.results[i], want[i]) << i;
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(nat.ctx.gpr[r], itp.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(nat.ctx.hi, itp.ctx.hi);
    EXPECT_EQ(nat.ctx.lo, itp.ctx.lo);
    EXPECT_EQ(nat.cycles, itp.cycles);
    EXPECT_TRUE(nat.ram == itp.ram); // stack frames, data and results alike
}

} // namespace
