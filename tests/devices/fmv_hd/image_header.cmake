psx_add_gtest(test_image_header SOURCES fmv_hd/image_header_test.cpp LIBS psx_runtime PkgConfig::PSX_STB)
