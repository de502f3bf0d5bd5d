# Host services for mods and the in-game menu.
psx_add_gtest(test_host_services SOURCES menu/host_services_test.cpp LIBS psx_runtime)
