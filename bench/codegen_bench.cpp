// Translated versus interpreted guest MIPS on the same CPU-bound program
// (table CRC, sieve, integer matrix product), side by side in one run.
#include <cstdio>
#include <string>

#include "cg_harness.h"

static double run_ms(bool native, int reps, uint32_t& v0, uint64_t& insns)
{
    return cg_harness_best_run_ms(CG_BENCH_EXE, native, reps, v0, insns);
}

int main(int argc, char** argv)
{
    uint32_t v_nat = 0, v_itp = 0;
    uint64_t i_nat = 0, i_itp = 0;
    if (argc > 1 && std::string(argv[1]) == "translated") { // for profiling one side
        std::printf("codegen_translated %.3f ms\n", run_ms(true, 50, v_nat, i_nat));
        return 0;
    }
    const double nat = run_ms(true, 20, v_nat, i_nat);
    const double itp = run_ms(false, 5, v_itp, i_itp);
    std::printf("codegen_translated %.3f ms\n", nat);
    std::printf("codegen_interpreted %.3f ms\n", itp);
    std::printf("codegen_guest_instructions %llu count\n", (unsigned long long)i_itp);
    std::printf("codegen_speedup %.2f x\n", itp / nat);
    if (v_nat != v_itp || i_nat != 0) {
        std::printf("codegen_mismatch 1 flag\n");
        return 1;
    }
    return 0;
}
