psx_add_fuzz_target(gpu_snapshot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_snapshot_fuzz.cpp LIBS psx_runtime)
