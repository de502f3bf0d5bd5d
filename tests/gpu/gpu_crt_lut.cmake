# The CRT colour look-up tables.
psx_add_gtest(test_gpu_crt_lut SOURCES gpu_crt_lut_test.cpp LIBS psx_gpu)
