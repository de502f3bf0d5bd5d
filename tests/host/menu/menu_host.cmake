# The in-game menu host table and its exchange with the host pause service.
psx_add_gtest(test_host_menu SOURCES menu/menu_host_test.cpp LIBS psx_runtime)
