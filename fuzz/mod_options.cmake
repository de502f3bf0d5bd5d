psx_add_fuzz_target(mod_options SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mod_options_fuzz.cpp LIBS psx_mods)
