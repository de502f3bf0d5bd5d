psx_add_bench(bench_sio SOURCES sio_bench.cpp LIBS psx_runtime)
