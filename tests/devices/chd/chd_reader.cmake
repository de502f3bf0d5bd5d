# CHD reader: chdman (package mame-tools) makes the images of the round trips;
# zstd hunks are compressed by the test itself. The disc tests mount CHDs of
# the shared disc fixture through the image reader.
include(${CMAKE_CURRENT_LIST_DIR}/../disc/disc_fixtures.cmake)
psx_add_gtest(test_chd_reader
  SOURCES chd/chd_reader_test.cpp chd/chd_parts_test.cpp chd/chd_disc_test.cpp chd/chd_fixture.cpp
  LIBS psx_disc_test_images psx_runtime PkgConfig::PSX_CHD_CODECS)
