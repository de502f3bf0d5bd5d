psx_add_bench(bench_spu_mix SOURCES spu_mix_bench.cpp LIBS psx_runtime)
