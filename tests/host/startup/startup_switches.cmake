# The start-up's switches as the units read them from the switch table.
psx_add_gtest(test_host_startup_switches SOURCES startup/startup_switches_test.cpp LIBS psx_runtime)
