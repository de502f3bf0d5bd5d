# The render-pass, stereo and VR inspection commands over loopback.
psx_add_gtest(test_debug_render_pass SOURCES debug_render_pass_test.cpp LIBS psx_runtime)
