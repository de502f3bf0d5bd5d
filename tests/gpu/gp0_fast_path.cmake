# The short GP0 command path against the general one on random packet
# streams, over a recording back end, texture layer and widescreen row.
psx_add_gtest(test_gp0_fast_path
  SOURCES gp0_fast_path_test.cpp
  LIBS psx_runtime)
