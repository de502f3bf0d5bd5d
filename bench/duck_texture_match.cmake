# Hash-named texture packs: the cost of matching one textured draw.
psx_add_bench(bench_duck_texture_match SOURCES duck_texture_match_bench.cpp LIBS psx_textures)
