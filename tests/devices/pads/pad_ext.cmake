# Mod controller sources, pad transforms and the per-port pad resolution
# against a fake host table.
psx_add_gtest(test_pad_ext SOURCES pads/pad_ext_test.cpp LIBS psx_runtime)
