psx_add_fuzz_target(emoji_scan SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/emoji_scan_fuzz.cpp LIBS psx_runtime)
