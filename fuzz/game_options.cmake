psx_add_fuzz_target(game_options SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_options_fuzz.cpp LIBS psx_runtime)
