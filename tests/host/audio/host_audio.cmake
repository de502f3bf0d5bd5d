# The host audio path on SDL's disk driver: pump, frame audio step, load
# acceleration and movie skipping, and a headless end-to-end run.
psx_add_gtest(test_host_audio
  SOURCES audio/audio_output_test.cpp audio/frame_audio_step_test.cpp audio/audio_disk_test.cpp
  LIBS psx_runtime)
