# Fill rate of the software back end.
psx_add_bench(bench_sw_fill SOURCES sw_fill_bench.cpp LIBS psx_runtime)
