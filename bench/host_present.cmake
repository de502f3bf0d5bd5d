# One VBlank frame presented through the SDL software path (dummy video
# driver, hidden window), and the smoothing step on a 640 x 480 picture.
psx_add_bench(bench_host_present SOURCES host_present_bench.cpp LIBS psx_runtime)
