# Source tracking, copies and hand-over on a 1024 x 512 scene.
psx_add_gtest(test_duck_texture_tracking SOURCES duck_texture_tracking_test.cpp LIBS psx_textures)
