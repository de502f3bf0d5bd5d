# Opening hash-named pack folders: roots, scan precedence, notes and limits.
psx_add_gtest(test_duck_texture_pack SOURCES duck_texture_pack_test.cpp LIBS psx_textures)
