# Dynamic resolution: the two controllers on scripted frame times, and the
# host glue on a fake renderer.
psx_add_gtest(test_host_dynres SOURCES dynres_controllers_test.cpp LIBS psx_runtime)
