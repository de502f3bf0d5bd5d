// The C program of compiler-made shape (switches compiled to jump tables,
// pointer calls, struct and list walks, loops, multiply/divide at -O2 and
// -Os) translated and interpreted: equal registers, RAM and cycle count,
// with nothing of the translated run left to the interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cg_harness.h"
#include "core/diag_sink.h"
#include "diagnostics/fntrace.h"

namespace {

TEST(CodegenCProgram, TranslatedAndInterpretedAgree)
{
    const CgHarnessRun nat = cg_harness_run_whole(CG_CPROG_EXE, true);
    const CgHarnessRun itp = cg_harness_run_whole(CG_CPROG_EXE, false);
    EXPECT_EQ(nat.interpreted, 0u);
    EXPECT_GT(itp.interpreted, 100000u);
    EXPECT_EQ(nat.v0, itp.v0);
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(nat.ctx.gpr[r], itp.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(nat.ctx.hi, itp.ctx.hi);
    EXPECT_EQ(nat.ctx.lo, itp.ctx.lo);
    EXPECT_EQ(nat.cycles, itp.cycles);
    // the results the program leaves for the host, then all of RAM
    for (uint32_t i = 0; i < 64; i++)
        ASSERT_EQ(nat.ram[0x1F0000 + 4 * i], itp.ram[0x1F0000 + 4 * i]) << i;
    EXPECT_TRUE(nat.ram == itp.ram);
}

// A run's dispatch records as the trace's ring holds them, oldest first:
// how many there were and the last ones.
struct Records {
    uint64_t count = 0;
    std::vector<uint32_t> words;
};
Records records_since(uint64_t seq0)
{
    Records r;
    r.count = g_disp_tail_seq - seq0;
    for (uint64_t n = g_disp_tail_seq - std::min<uint64_t>(r.count, FNTRACE_DISP_TAIL_SIZE); n < g_disp_tail_seq; n++) {
        const FntraceDispTail& t = g_disp_tail[n & (FNTRACE_DISP_TAIL_SIZE - 1)];
        r.words.insert(r.words.end(), {t.target, t.ra, t.sp, uint32_t(t.cycle), uint32_t(t.cycle >> 32)});
    }
    return r;
}

const PsxDiagHooks* s_real;
unsigned s_quiet;
int counted_quiet(CPUState* cpu, uint32_t target)
{
    const int quiet = s_real->fntrace_record_quiet(cpu, target);
    s_quiet += unsigned(quiet);
    return quiet;
}
int never_quiet(CPUState*, uint32_t) { return 0; }

// A translated run with the trace's quiet record replaced, and its records.
CgHarnessRun run_with_quiet(int (*quiet)(CPUState*, uint32_t), Records* records)
{
    CgHarnessRun r;
    cg_harness_load(r.ctx, CG_CPROG_EXE, true);
    s_real = g_psx_diag;
    PsxDiagHooks row = *s_real;
    row.fntrace_record_quiet = quiet;
    psx_diag_hooks_set(&row);
    const uint64_t seq0 = g_disp_tail_seq;
    r.v0 = cg_harness_run_program(r.ctx);
    *records = records_since(seq0);
    psx_diag_hooks_set(s_real);
    r.cycles = cg_harness_cycles();
    r.ram.assign(cg_harness_ram(), cg_harness_ram() + 0x200000);
    return r;
}

// Calls run straight from the calling function (counted where their trace
// record is taken) leave the same registers, RAM, cycles and dispatch
// records as the same calls all made through the dispatcher (the record
// never taken quietly, so that no call is made directly).
TEST(CodegenCProgram, DirectCallsLeaveWhatTheDispatcherLeaves)
{
    s_quiet = 0;
    Records direct_records, through_records;
    const CgHarnessRun direct = run_with_quiet(counted_quiet, &direct_records);
    const CgHarnessRun through = run_with_quiet(never_quiet, &through_records);
#ifdef CG_PER_INSTRUCTION
    EXPECT_EQ(s_quiet, 0u) << "the per-instruction form calls through the dispatcher";
#else
    EXPECT_GT(s_quiet, 1000u) << "calls were made directly";
#endif
    EXPECT_GT(through_records.count, 1000u);
    EXPECT_EQ(direct_records.count, through_records.count);
    EXPECT_EQ(direct_records.words, through_records.words);
    EXPECT_EQ(direct.v0, through.v0);
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(direct.ctx.gpr[r], through.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(direct.cycles, through.cycles);
    EXPECT_TRUE(direct.ram == through.ram);
}

} // namespace
