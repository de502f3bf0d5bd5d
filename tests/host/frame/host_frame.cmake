# Frame pacing, interpolation schedule, the mods' frame hooks and the
# resampling ring: pure logic on injected clocks and neighbour rows.
psx_add_gtest(test_host_frame
  SOURCES frame/frame_pacing_test.cpp frame/frame_interp_schedule_test.cpp frame/mod_frame_hooks_test.cpp
          audio/audio_ring_test.cpp
  LIBS psx_runtime)
