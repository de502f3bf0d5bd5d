# The commands' output folder.
psx_add_gtest(test_debug_out SOURCES debug_out_test.cpp LIBS psx_runtime)
