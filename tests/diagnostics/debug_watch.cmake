# The write watch, device-register traces, boot write log and saved-register
# trace commands.
psx_add_gtest(test_debug_watch SOURCES debug_watch_test.cpp LIBS psx_runtime)
