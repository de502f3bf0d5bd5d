psx_add_bench(bench_host_glue SOURCES host_glue_bench.cpp LIBS psx_runtime)
