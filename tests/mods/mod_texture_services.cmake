# Texture packs chosen as mod features.
psx_add_gtest(test_mods_texture_services SOURCES mod_texture_services_test.cpp LIBS psx_runtime)
