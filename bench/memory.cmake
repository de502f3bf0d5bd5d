psx_add_bench(bench_memory SOURCES memory_bench.cpp LIBS psx_runtime)
