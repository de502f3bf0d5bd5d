# Live video settings, internal resolution and scale, display aspect,
# widescreen projection and the host look, on SDL's dummy video driver with
# fake OpenGL, Vulkan, mod and widescreen neighbours.
psx_add_gtest(test_host_video
  SOURCES video/video_resolution_test.cpp video/video_live_test.cpp video/video_aspect_test.cpp
          video/video_state_test.cpp
  LIBS psx_runtime)
