psx_add_fuzz_target(netplay_crc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netplay_crc_fuzz.cpp LIBS psx_runtime)
