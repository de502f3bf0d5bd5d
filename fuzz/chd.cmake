psx_add_fuzz_target(chd SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chd_fuzz.cpp LIBS psx_runtime)
