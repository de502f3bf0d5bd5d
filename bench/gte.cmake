psx_add_bench(bench_gte SOURCES gte_bench.cpp LIBS psx_runtime)
