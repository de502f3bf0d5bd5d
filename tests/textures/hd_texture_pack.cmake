# CRC-named packs: key names, Hashes.ini, root forms, duplicates, identity.
psx_add_gtest(test_hd_texture_pack SOURCES hd_texture_pack_test.cpp LIBS psx_textures)
