# Overlay capture: capture files, their commit and history, the triggers
# and writer threads.
psx_add_gtest(test_overlay_capture SOURCES overlay_capture_test.cpp LIBS psx_runtime)
