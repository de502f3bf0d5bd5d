# The sound processor and the audio trace, on the real runtime.
psx_add_gtest(test_spu
  SOURCES spu/spu_registers_test.cpp spu/spu_voice_test.cpp spu/spu_mix_test.cpp spu/audio_trace_test.cpp
    spu/spu_snapshot_test.cpp spu/spu_private_test.cpp spu/spu_shadow_test.cpp spu/spu_silent_test.cpp
  LIBS psx_runtime)
