# Flat-batch throughput of the OpenGL back end (run under an X server).
psx_add_bench(bench_gl_flat_batch SOURCES gl_flat_batch_bench.cpp LIBS psx_runtime)
# One dynamic-resolution step each way at 4x and 2x (run under an X server).
psx_add_bench(bench_gl_dynres_step SOURCES gl_dynres_step_bench.cpp LIBS psx_runtime)
