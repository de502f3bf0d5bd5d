psx_add_fuzz_target(user_settings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/user_settings_fuzz.cpp LIBS psx_runtime)
