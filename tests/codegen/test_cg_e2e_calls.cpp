// The calls program translated and run end to end: nested, recursive and
// pointer calls, a jump-table switch, division; then the same program
// interpreted must leave the same registers, results and cycle count.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cg_harness.h"
#include "core/body_carry.h"
#include "psx_body.h"

#include <fstream>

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

// A word the program left in RAM at the end of a run.
uint32_t ram_word(const CgHarnessRun& r, uint32_t address)
{
    uint32_t v;
    std::memcpy(&v, &r.ram[address], 4);
    return v;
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

    const CgHarnessRun nat = cg_harness_run_whole(CG_CALLS_EXE, true);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ram_word(nat, 0x1F0000u + 4 * i), want[i]) << i;
    EXPECT_EQ(nat.v0, want[0] ^ want[1] ^ want[2] ^ want[3]);
    EXPECT_EQ(nat.interpreted, 0u); // every PC had a translated row

    const CgHarnessRun itp = cg_harness_run_whole(CG_CALLS_EXE, false);
    EXPECT_GT(itp.interpreted, 1000u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ram_word(itp, 0x1F0000u + 4 * i), want[i]) << i;
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(nat.ctx.gpr[r], itp.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(nat.ctx.hi, itp.ctx.hi);
    EXPECT_EQ(nat.ctx.lo, itp.ctx.lo);
    EXPECT_EQ(nat.cycles, itp.cycles);
    EXPECT_TRUE(nat.ram == itp.ram); // stack frames, data and results alike
}

// The EXE's entry (its header's initial pc).
uint32_t exe_entry(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    char h[0x14] = {};
    f.read(h, sizeof h);
    uint32_t pc;
    std::memcpy(&pc, h + 0x10, 4);
    return pc;
}

// The running body's record, which the taken misses' entries read in place
// of an argument, nests with the direct calls: each body's exit puts back
// the one it started under, so a record running before the program is the
// running one again when the program returns, with every result right.
TEST(CodegenEndToEnd, TheRunningBodyIsTheCallersAgainAfterEveryReturn)
{
    CPUState ctx;
    cg_harness_load(ctx, CG_CALLS_EXE, true);
    const uint32_t entry = exe_entry(CG_CALLS_EXE);
    ASSERT_NE(entry, 0u);
    PsxBody outer{};
    PsxBody* const before = g_psx_body_cur;
    g_psx_body_cur = &outer;
    ctx.gpr[29] = 0x801FFF00u;
    cg_harness_call(ctx, entry);
    PsxBody* const after = g_psx_body_cur;
    g_psx_body_cur = before;
    EXPECT_EQ(after, &outer);
    EXPECT_EQ(ctx.pc, 0u); // the program returned to its caller
    EXPECT_EQ(cg_harness_ram_word(0x1F0004u), fib(15));
    EXPECT_EQ(cg_harness_ram_word(0x1F000Cu), divmix(-1000, 7) + divmix(123456, -11));
}

} // namespace
