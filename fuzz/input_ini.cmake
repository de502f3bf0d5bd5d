psx_add_fuzz_target(input_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/input_ini_fuzz.cpp LIBS psx_runtime)
