# Texture names of hash-named packs and the hashes they carry.
psx_add_gtest(test_duck_texture_name SOURCES duck_texture_name_test.cpp duck_texture_hash_test.cpp LIBS psx_textures)
