# The host's inspection commands over a started server.
psx_add_gtest(test_host_debug_commands SOURCES startup/host_debug_commands_test.cpp LIBS psx_runtime SDL_THREAD_ERRORS)
