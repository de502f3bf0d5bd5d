# HD movie frames: the cost of one present's lookup (a full search and a
# tracking pass) and how fast the decoders fill the ring ahead of playback.
psx_add_bench(bench_fmv_hd SOURCES fmv_hd_bench.cpp LIBS psx_runtime PkgConfig::PSX_STB)
