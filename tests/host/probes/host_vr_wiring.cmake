# The VR interface's statistics in the performance row.
psx_add_gtest(test_host_vr_wiring SOURCES probes/host_vr_wiring_test.cpp LIBS psx_runtime)
