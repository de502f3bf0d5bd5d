# The host's side of the pads: immediate setters, getters, mouse motion,
# netplay canonical state, multitap interface and stick conversion.
psx_add_gtest(test_pad_service SOURCES pads/pad_service_test.cpp LIBS psx_runtime)
