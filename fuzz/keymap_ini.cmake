psx_add_fuzz_target(keymap_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/keymap_ini_fuzz.cpp LIBS psx_runtime)
