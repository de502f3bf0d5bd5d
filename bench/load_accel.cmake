psx_add_harness_test(bench_load_accel BENCH GUEST load_accel_vsync DEFINE LOAD_ACCEL_EXE
                     SOURCES load_accel_bench.cpp)
