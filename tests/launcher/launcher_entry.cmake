# The launcher entry without a display: window-size file, theme, the row
# main installs, the netplay hand-off and the picker self-test.
psx_add_gtest(test_launcher_entry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_entry_test.cpp LIBS psx_runtime)
# The launcher window and its GL context under a virtual X server.
# Textures on its context, the gamepad list with a virtual pad, and the
# program reaching the entry.
pkg_check_modules(PSX_TEST_LN_STB REQUIRED IMPORTED_TARGET stb)
psx_add_gl_test(test_launcher_window_gl TEST launcher_window_gl_xvfb SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_window_gl_test.cpp LIBS psx_runtime PkgConfig::PSX_TEST_LN_STB)
if(TARGET test_launcher_window_gl)
  add_dependencies(test_launcher_window_gl kelvanite)
  target_compile_definitions(test_launcher_window_gl PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>")
endif()
# UDP ports and endpoint texts.
psx_add_gtest(test_launcher_udp_port SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_udp_port_test.cpp LIBS psx_runtime)
# Emoji sequences, the flag sheet and the colour emoji font's sprites.
psx_add_gtest(test_launcher_emoji SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/deduzo_emoji_test.cpp LIBS psx_runtime)
