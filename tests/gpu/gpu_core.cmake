# GPU core: word-stream harness over GP0/GP1, display read-out, VBlank,
# snapshot record and debug records.
psx_add_gtest(test_gpu_core
  SOURCES gpu_core_stream_test.cpp gpu_core_display_test.cpp gpu_core_snapshot_test.cpp
          gpu_core_picture_test.cpp
          gpu_neighbours_test.cpp
  LIBS psx_runtime LOCK psx_crash_txt)
