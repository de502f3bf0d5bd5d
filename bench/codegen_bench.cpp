// Translated versus interpreted guest MIPS on the same CPU-bound program
// (table CRC, sieve, integer matrix product; or, built with another EXE,
// straight-line ALU code), side by side in one run. "once translated" and
// "once interpreted" run the program a single time for instruction counts
// (bench/codegen_callgrind.sh).
#include <cstdio>
#include <string>

#include "cg_harness.h"

#ifndef CG_BENCH_NAME
#define CG_BENCH_NAME "codegen"
#endif

static double run_ms(bool native, int reps, uint32_t& v0, uint64_t& insns)
{
    return cg_harness_best_run_ms(CG_BENCH_EXE, native, reps, v0, insns);
}

int main(int argc, char** argv)
{
    uint32_t v_nat = 0, v_itp = 0;
    uint64_t i_nat = 0, i_itp = 0;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "translated") { // for profiling one side
        std::printf(CG_BENCH_NAME "_translated %.3f ms\n", run_ms(true, 50, v_nat, i_nat));
        return 0;
    }
    if (mode == "once" && argc > 2) {
        const bool native = std::string(argv[2]) == "translated";
        const CgHarnessRun r = cg_harness_run_whole(CG_BENCH_EXE, native);
        std::printf("guest_instructions %llu\nv0 %u\ncycles %llu\n", (unsigned long long)r.interpreted, r.v0,
                    (unsigned long long)r.cycles);
        return 0;
    }
    const double nat = run_ms(true, 20, v_nat, i_nat);
    const double itp = run_ms(false, 5, v_itp, i_itp);
    std::printf(CG_BENCH_NAME "_translated %.3f ms\n", nat);
    std::printf(CG_BENCH_NAME "_interpreted %.3f ms\n", itp);
    std::printf(CG_BENCH_NAME "_guest_instructions %llu count\n", (unsigned long long)i_itp);
    std::printf(CG_BENCH_NAME "_interpreted_rate %.1f M insn/s\n", (double)i_itp / itp / 1000.0);
    std::printf(CG_BENCH_NAME "_speedup %.2f x\n", itp / nat);
    if (v_nat != v_itp || i_nat != 0) {
        std::printf(CG_BENCH_NAME "_mismatch 1 flag\n");
        return 1;
    }
    return 0;
}
