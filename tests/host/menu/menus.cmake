# The in-game menu core: the runtime-UI model and the standard settings
# menu, its software renderer, the on-screen display with the volume bar,
# the runtime menu and their wiring into the frame.
psx_add_gtest(test_host_menus
  SOURCES menu/runtime_ui_test.cpp menu/runtime_ui_render_test.cpp menu/host_osd_test.cpp
  LIBS psx_runtime)
# The save-state slot panel over real slot files.
psx_add_gtest(test_host_savestate_panel SOURCES menu/savestate_panel_test.cpp LIBS psx_runtime)
# The built-in in-game menu provider over a fake host table, and the Dear
# ImGui menu renderer, its theme and input on a context without a window.
psx_add_gtest(test_host_menu_provider
  SOURCES menu/menu_provider_test.cpp menu/runtime_ui_imgui_test.cpp menu/imgui_input_test.cpp
  LIBS psx_runtime)
