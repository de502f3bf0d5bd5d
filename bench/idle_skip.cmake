psx_add_harness_test(bench_idle_skip BENCH GUEST idle_skip_loops DEFINE IDLE_SKIP_EXE
                     SOURCES idle_skip_bench.cpp)
