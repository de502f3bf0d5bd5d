# The save-state, rewind and netplay inspection commands.
psx_add_gtest(test_state_commands SOURCES state_commands_test.cpp LIBS psx_runtime)
