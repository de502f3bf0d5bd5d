# The command index with the program's own install (the host area is not
# cross-built).
if(NOT WIN32)
  psx_add_gtest(test_debug_commands SOURCES debug_commands_test.cpp LIBS psx_runtime)
endif()
