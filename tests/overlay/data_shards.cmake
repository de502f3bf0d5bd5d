# Data shards: the recorded reads and writes of guest code, and their files.
psx_add_gtest(test_data_shards
  SOURCES data_shards_test.cpp
  LIBS psx_runtime)
