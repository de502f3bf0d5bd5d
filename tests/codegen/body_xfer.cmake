# A translated body's transfer full path, on a machine state set up by hand.
psx_add_gtest(test_codegen_body_xfer SOURCES body_xfer_test.cpp LIBS psx_codegen)
