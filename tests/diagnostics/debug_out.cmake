# The commands' output folder.
psx_add_gtest(test_debug_out SOURCES debug_out_test.cpp LIBS psx_runtime)
# The diagnostics' command families over loopback.
psx_add_gtest(test_debug_families SOURCES debug_families_test.cpp LIBS psx_runtime)
