psx_add_fuzz_target(game_toml_upsert SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_toml_upsert_fuzz.cpp LIBS psx_runtime)
