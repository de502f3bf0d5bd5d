# Overlay loader: candidate validation at lookup time and manifest reading.
psx_add_bench(overlay_loader_bench SOURCES overlay_loader_bench.cpp LIBS psx_runtime)
