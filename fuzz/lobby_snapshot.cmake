psx_add_fuzz_target(lobby_snapshot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lobby_snapshot_fuzz.cpp LIBS psx_launcher)
