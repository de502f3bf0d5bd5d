# GP0 word front end: upload words and small triangle packets.
psx_add_bench(bench_gpu_core SOURCES gpu_core_bench.cpp LIBS psx_runtime)
