# The platform settings INI and the INI key writer under it.
psx_add_gtest(test_platform_settings_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_settings_ini_test.cpp
              LIBS psx_launcher)
