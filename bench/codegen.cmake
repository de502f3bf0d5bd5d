# Translated versus interpreted guest MIPS on one CPU-bound program.
psx_add_harness_test(codegen_bench BENCH GUEST cg_bench FILES 2 SOURCES codegen_bench.cpp)
