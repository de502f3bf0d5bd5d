psx_add_fuzz_target(lobby_offer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lobby_offer_fuzz.cpp LIBS psx_mods)
