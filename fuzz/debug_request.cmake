psx_add_fuzz_target(debug_request SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/debug_request_fuzz.cpp LIBS psx_runtime)
