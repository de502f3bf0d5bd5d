# Dynamic resolution: the two controllers on scripted frame times, and the
# host glue on a fake renderer and clock.
psx_add_gtest(test_host_dynres SOURCES dynres/dynres_controllers_test.cpp dynres/dynres_glue_test.cpp LIBS psx_runtime)
