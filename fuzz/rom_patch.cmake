psx_add_fuzz_target(rom_patch SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rom_patch_fuzz.cpp LIBS psx_launcher)
