# config.yaml of hash-named packs: options, cache limits, aliases, notes.
psx_add_gtest(test_duck_texture_config SOURCES duck_texture_config_test.cpp LIBS psx_textures)
