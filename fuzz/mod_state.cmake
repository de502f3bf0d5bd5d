psx_add_fuzz_target(mod_state SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mod_state_fuzz.cpp LIBS psx_mods)
