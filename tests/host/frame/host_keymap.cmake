# The default hotkey map.
psx_add_gtest(test_host_keymap SOURCES frame/host_keymap_test.cpp LIBS psx_runtime)
