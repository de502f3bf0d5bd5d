psx_add_fuzz_target(resident_pack SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resident_pack_fuzz.cpp LIBS psx_mods)
