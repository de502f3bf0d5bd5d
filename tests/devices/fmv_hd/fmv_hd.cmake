# HD movie-frame replacement: the pack format's parsers, and whole packs
# (written by the tests with stb_image_write) against pictures, some of them
# decoded by the motion decoder.
psx_add_gtest(test_fmv_hd
  SOURCES fmv_hd/fmv_hd_format_test.cpp fmv_hd/fmv_hd_test.cpp
  LIBS psx_runtime PkgConfig::PSX_STB)
