psx_add_bench(bench_text_xlate SOURCES text_xlate_bench.cpp LIBS psx_runtime)
