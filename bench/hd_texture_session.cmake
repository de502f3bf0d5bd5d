# The texture-replacement session: time to the first frame with a
# preloaded pack, and the cost of one upload and draw lookup.
psx_add_bench(bench_hd_texture_session SOURCES hd_texture_session_bench.cpp LIBS psx_textures psx_gpu)
