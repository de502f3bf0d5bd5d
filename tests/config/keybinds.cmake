# keybinds.ini: the game's bindings (file, rebinding, per-frame queries) and
# the launcher's store of the same file.
psx_add_gtest(test_keybinds SOURCES test_keybinds.cpp test_keybinds_launcher.cpp LIBS psx_runtime)
