psx_add_fuzz_target(game_config SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_config_fuzz.cpp LIBS psx_runtime)
