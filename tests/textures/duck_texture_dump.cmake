# Usage records on tracked sources, dump names and pixels, the dump queue.
psx_add_gtest(test_duck_texture_dump SOURCES duck_texture_dump_test.cpp LIBS psx_textures)
