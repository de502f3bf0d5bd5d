# CHD reader: chdman (package mame-tools) makes the images of the round trip;
# zstd hunks are compressed by the test itself.
psx_add_gtest(test_chd_reader
  SOURCES chd_reader_test.cpp chd_parts_test.cpp chd_fixture.cpp
  LIBS psx_runtime PkgConfig::PSX_CHD_CODECS)
