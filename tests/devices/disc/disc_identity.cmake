psx_add_gtest(test_disc_identity SOURCES disc/disc_identity_test.cpp LIBS psx_runtime)
