# The game table's native verdict and entry check on the real runtime.
psx_add_gtest(test_game_native SOURCES game_native_test.cpp LIBS psx_cg_harness)
