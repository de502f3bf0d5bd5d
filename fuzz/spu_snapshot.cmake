psx_add_fuzz_target(spu_snapshot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spu_snapshot_fuzz.cpp LIBS psx_runtime)
