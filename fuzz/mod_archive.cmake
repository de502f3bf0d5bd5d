psx_add_fuzz_target(mod_archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mod_archive_fuzz.cpp LIBS psx_mods)
