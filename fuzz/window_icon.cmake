psx_add_fuzz_target(window_icon SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/window_icon_fuzz.cpp LIBS psx_runtime)
