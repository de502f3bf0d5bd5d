psx_add_fuzz_target(keybinds_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/keybinds_ini_fuzz.cpp LIBS psx_runtime)
