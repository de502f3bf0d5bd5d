# Motion decoder: whole 24-bit frames through the DMA word services, and the
# fast block arithmetic against the reference.
psx_add_bench(bench_mdec SOURCES mdec_bench.cpp LIBS psx_runtime)
target_include_directories(bench_mdec PRIVATE ${CMAKE_SOURCE_DIR}/runtime)
