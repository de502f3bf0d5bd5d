psx_add_bench(bench_cdrom SOURCES cdrom_bench.cpp LIBS psx_cg_harness)
