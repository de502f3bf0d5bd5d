psx_add_gtest(test_gte SOURCES gte_test.cpp LIBS psx_runtime)
