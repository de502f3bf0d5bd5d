# The launcher's interface units that need no window: the test script's
# grammar, the moderation list, artwork and asset paths, widget sizes.
psx_add_gtest(test_launcher_ui SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_script_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/deduzo_moderation_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_artwork_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_widgets_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_capture_png_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_ui_frame_test.cpp
  LIBS psx_runtime PkgConfig::PSX_LAUNCHER_STB)
# The Mods pages and their helpers over a fake provider.
psx_add_gtest(test_launcher_mods_pages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_mods_pages_test.cpp
  LIBS psx_runtime)
# The netplay pages over a fake service table.
psx_add_gtest(test_launcher_netplay_pages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netplay_pages_test.cpp LIBS psx_runtime)
