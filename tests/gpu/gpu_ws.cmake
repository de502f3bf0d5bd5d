# Wide-picture steps of GP0 execution on a fake widescreen row and a
# recording back end.
psx_add_gtest(test_gpu_ws
  SOURCES gpu_ws_steps_test.cpp
  LIBS psx_runtime)
