psx_add_fuzz_target(sio_snapshot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sio_snapshot_fuzz.cpp LIBS psx_runtime)
