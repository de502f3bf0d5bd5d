# The render passes' rows and resets in a real run.
psx_add_gtest(test_host_render_pass_wiring SOURCES video/host_render_pass_wiring_test.cpp LIBS psx_runtime)
