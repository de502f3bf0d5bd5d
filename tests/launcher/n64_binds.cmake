# The N64 profile's input.cfg.
psx_add_gtest(test_n64_binds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/n64_binds_test.cpp LIBS psx_launcher)
