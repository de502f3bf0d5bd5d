# The sound processor and the audio trace, on the real runtime.
psx_add_gtest(test_spu
  SOURCES spu_registers_test.cpp spu_voice_test.cpp spu_mix_test.cpp audio_trace_test.cpp
    spu_snapshot_test.cpp spu_private_test.cpp spu_shadow_test.cpp spu_silent_test.cpp
  LIBS psx_runtime)
