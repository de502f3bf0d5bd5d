psx_add_fuzz_target(projection_scale SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/projection_scale_fuzz.cpp LIBS psx_runtime)
