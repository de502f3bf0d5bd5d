psx_add_gtest(test_mods_ids SOURCES mod_ids_test.cpp LIBS psx_runtime)
