# Draw matching against tracked uploads and page entries.
psx_add_gtest(test_duck_texture_match SOURCES duck_texture_match_test.cpp LIBS psx_textures)
