# The other console profiles' binding files.
psx_add_gtest(test_console_binds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/console_binds_test.cpp LIBS psx_launcher)
