# The installation check of a chosen pack folder: where it looks, how it
# matches the game and every refusal's message.
psx_add_gtest(test_hd_texture_install SOURCES hd_texture_install_test.cpp LIBS psx_textures)
