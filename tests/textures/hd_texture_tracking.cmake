# CRC-named packs: hashes, upload tracking, draw matching, the tracking blob.
psx_add_gtest(test_hd_texture_tracking SOURCES hd_texture_tracking_test.cpp hd_texture_state_test.cpp
              LIBS psx_textures)
