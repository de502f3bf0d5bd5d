psx_add_fuzz_target(debug_names SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/debug_names_fuzz.cpp LIBS psx_runtime)
