# Host input: input.ini, gamepads on virtual SDL joysticks (assignment,
# sampling into the port, rumble, shortcuts, injection), the mice and
# JogCon force feedback.
pkg_check_modules(PSX_TEST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
psx_add_gtest(test_host_input
  SOURCES input/input_ini_test.cpp input/host_players_test.cpp input/pad_sampling_test.cpp input/feedback_shortcuts_test.cpp input/mice_test.cpp
          input/injected_pad_test.cpp
  LIBS psx_runtime PkgConfig::PSX_TEST_SDL2)
