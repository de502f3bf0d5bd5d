psx_add_fuzz_target(memcard_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memcard_file_fuzz.cpp LIBS psx_runtime)
