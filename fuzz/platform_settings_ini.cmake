psx_add_fuzz_target(platform_settings_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_settings_ini_fuzz.cpp
                    LIBS psx_launcher)
