psx_add_fuzz_target(mdec_snapshot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mdec_snapshot_fuzz.cpp LIBS psx_runtime)
