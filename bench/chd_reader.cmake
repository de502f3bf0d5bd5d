# CHD sector reads against the raw .bin; chdman (package mame-tools) makes the images.
psx_add_bench(bench_chd_reader
  SOURCES chd_reader_bench.cpp ${CMAKE_SOURCE_DIR}/tests/devices/chd/chd_fixture.cpp
  LIBS psx_runtime PkgConfig::PSX_CHD_CODECS)
target_include_directories(bench_chd_reader PRIVATE ${CMAKE_SOURCE_DIR}/tests)
