# The controller port's exchange and timing, driven by byte scripts.
psx_add_gtest(test_sio_port SOURCES sio/sio_port_test.cpp LIBS psx_runtime)
