# The in-game menu core: the runtime-UI model and the standard settings
# menu, its software renderer, the on-screen display with the volume bar,
# the runtime menu and their wiring into the frame.
psx_add_gtest(test_host_menus
  SOURCES menu/runtime_ui_test.cpp menu/runtime_ui_render_test.cpp menu/host_osd_test.cpp
  LIBS psx_runtime)
