# The runtime's wiring on the real areas: which rows each area installs.
psx_add_gtest(test_runtime_wiring SOURCES startup/runtime_wiring_test.cpp LIBS psx_runtime)
