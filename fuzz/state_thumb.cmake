psx_add_fuzz_target(state_thumb SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/state_thumb_fuzz.cpp LIBS psx_runtime)
