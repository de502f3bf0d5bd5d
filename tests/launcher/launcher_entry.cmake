# The launcher entry without a display: window-size file, theme, the row
# main installs, the netplay hand-off and the picker self-test.
psx_add_gtest(test_launcher_entry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_entry_test.cpp LIBS psx_runtime)
# The launcher window and its GL context under a virtual X server.
psx_add_gl_test(test_launcher_window_gl TEST launcher_window_gl_xvfb SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_window_gl_test.cpp LIBS psx_runtime)
