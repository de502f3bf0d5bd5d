# The patched-ROM cache and the SHA-1 that names its files.
psx_add_gtest(test_rom_patch_cache SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rom_patch_cache_test.cpp LIBS psx_launcher)
