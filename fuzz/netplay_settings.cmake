psx_add_fuzz_target(netplay_settings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netplay_settings_fuzz.cpp LIBS psx_launcher)
