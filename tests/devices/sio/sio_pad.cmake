# Pad protocol byte scripts on the controller port.
psx_add_gtest(test_sio_pad SOURCES sio/sio_pad_test.cpp LIBS psx_runtime)
