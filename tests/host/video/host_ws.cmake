# The widescreen engine's host wiring: the title's values reach the engine,
# and the frame and video rows answer from it.
psx_add_gtest(test_host_ws
  SOURCES video/host_ws_wiring_test.cpp
  LIBS psx_runtime)
