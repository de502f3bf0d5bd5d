# CRC-named packs: the decode cache and its worker, and preloading.
psx_add_gtest(test_hd_texture_decode SOURCES hd_texture_decode_test.cpp LIBS psx_textures)
