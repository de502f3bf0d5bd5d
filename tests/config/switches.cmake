# The PSX_* switch table on its own.
psx_add_gtest(test_config_switches SOURCES test_switches.cpp LIBS psx_config)
