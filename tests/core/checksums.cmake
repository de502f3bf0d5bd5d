psx_add_gtest(test_checksums SOURCES test_checksums.cpp LIBS psx_runtime)
