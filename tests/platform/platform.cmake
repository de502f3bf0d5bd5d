psx_add_gtest(test_platform SOURCES test_platform.cpp LIBS psx_runtime)
