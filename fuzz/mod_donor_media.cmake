psx_add_fuzz_target(mod_donor_media SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mod_donor_media_fuzz.cpp LIBS psx_mods)
