psx_add_fuzz_target(gpu_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_stream_fuzz.cpp LIBS psx_runtime)
