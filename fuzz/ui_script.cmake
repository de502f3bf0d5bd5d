psx_add_fuzz_target(ui_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_script_fuzz.cpp LIBS psx_launcher)
