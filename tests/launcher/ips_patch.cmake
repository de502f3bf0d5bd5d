# ROM patches: the IPS, IPS32 and BPS appliers on fixtures of a tiny encoder.
psx_add_gtest(test_ips_patch SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ips_patch_test.cpp LIBS psx_launcher)
