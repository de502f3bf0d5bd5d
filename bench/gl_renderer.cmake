# Flat-batch throughput of the OpenGL back end (run under an X server).
psx_add_bench(bench_gl_flat_batch SOURCES gl_flat_batch_bench.cpp LIBS psx_runtime)
