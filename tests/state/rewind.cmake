# Rewind's snapshot store, settings, capture cadence and browser; the netplay
# configuration, pad normalisation and match texts.
psx_add_gtest(test_rewind SOURCES rewind_test.cpp state_test_util.cpp LIBS psx_cg_harness)
psx_add_gtest(test_netplay_config SOURCES netplay_config_test.cpp LIBS psx_runtime)
# The rollback self-check's settings and input generator.
psx_add_gtest(test_selfcheck SOURCES selfcheck_test.cpp state_test_util.cpp LIBS psx_cg_harness)
