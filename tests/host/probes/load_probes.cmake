# Load probes and performance diagnostics of the VBlank frame.
psx_add_gtest(test_host_load_probes SOURCES probes/load_probes_test.cpp LIBS psx_runtime)
