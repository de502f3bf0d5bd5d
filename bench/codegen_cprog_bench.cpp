// Translated versus interpreted guest MIPS on a large C program of
// compiler-made shape, with the generator's figures about it (register
// jumps turned into switches, share of alias bodies, the split) and the
// compile time of its generated C++ (longest file and sum over files).
// "once translated" and "once interpreted" run the program a single time
// for instruction counts (bench/codegen_callgrind.sh); "translated [runs]"
// runs the translated side alone, 3 times or as many as given, for a
// sampling profiler (the load before each run is outside the run).
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cg_harness.h"

static double run_ms(bool native, int reps, uint32_t& v0, uint64_t& insns)
{
    return cg_harness_best_run_ms(CG_CPROG_BENCH_EXE, native, reps, v0, insns);
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each file's time as psx_timed left it: wall-clock and processor ms.
static void print_build_times()
{
    std::error_code ec;
    double sum = 0, longest = 0, cpu_sum = 0, cpu_longest = 0;
    unsigned files = 0;
    for (const auto& e : std::filesystem::directory_iterator(CG_TIMES_DIR, ec)) {
        if (e.path().extension() != ".ms" || e.path().filename().string().find("_dispatch") != std::string::npos)
            continue;
        std::ifstream f(e.path());
        double ms = 0, cpu = 0;
        if (f >> ms >> cpu) {
            sum += ms;
            longest = std::max(longest, ms);
            cpu_sum += cpu;
            cpu_longest = std::max(cpu_longest, cpu);
            files++;
        }
    }
    std::printf("codegen_cprog_build_files %u count\n", files);
    if (files == 0 || sum <= 0 || cpu_sum <= 0)
        return;
    std::printf("codegen_cprog_build_longest_file %.2f s\n", longest / 1000.0);
    std::printf("codegen_cprog_build_sum %.2f s\n", sum / 1000.0);
    std::printf("codegen_cprog_build_cpu_longest_file %.2f s\n", cpu_longest / 1000.0);
    std::printf("codegen_cprog_build_cpu_sum %.2f s\n", cpu_sum / 1000.0);
    std::printf("codegen_cprog_build_cpu_longest_over_mean %.2f x\n", cpu_longest * files / cpu_sum);
}

int main(int argc, char** argv)
{
    uint32_t v_nat = 0, v_itp = 0;
    uint64_t i_nat = 0, i_itp = 0;
    if (argc > 2 && std::string(argv[1]) == "once") {
        const CgHarnessRun r = cg_harness_run_whole(CG_CPROG_BENCH_EXE, std::string(argv[2]) == "translated");
        std::printf("guest_instructions %llu\nv0 %u\ncycles %llu\n", (unsigned long long)r.interpreted, r.v0,
                    (unsigned long long)r.cycles);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "translated") { // for profiling one side
        const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
        if (runs < 1) {
            std::fprintf(stderr, "codegen_cprog_bench: runs must be a positive number\n");
            return 2;
        }
        std::printf("codegen_cprog_translated %.3f ms\n", run_ms(true, runs, v_nat, i_nat));
        return 0;
    }
    std::ifstream stats(CG_STATS_FILE);
    for (std::string line; std::getline(stats, line);)
        std::printf("%s\n", line.c_str());
    print_build_times();
    // The sides take turns, so both see the same spells of load on a shared
    // machine; each side's figure is the median of its runs.
    constexpr int kRuns = 9;
    std::vector<double> nat, itp;
    for (int i = 0; i < kRuns; i++) {
        nat.push_back(run_ms(true, 1, v_nat, i_nat));
        itp.push_back(run_ms(false, 1, v_itp, i_itp));
    }
    const double nat_ms = median(nat), itp_ms = median(itp);
    std::printf("codegen_cprog_translated %.3f ms\n", nat_ms);
    std::printf("codegen_cprog_interpreted %.3f ms\n", itp_ms);
    std::printf("codegen_cprog_guest_instructions %llu count\n", (unsigned long long)i_itp);
    std::printf("codegen_cprog_speedup %.2f x\n", itp_ms / nat_ms);
    // the console runs 33.8688 M instructions a second at most
    std::printf("codegen_cprog_translated_over_console %.2f x\n", double(i_itp) / (nat_ms * 1e-3) / 33.8688e6);
    if (v_nat != v_itp || i_nat != 0) {
        std::printf("codegen_cprog_mismatch 1 flag\n");
        return 1;
    }
    return 0;
}
