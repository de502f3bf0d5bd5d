psx_add_fuzz_target(debug_members SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/debug_members_fuzz.cpp LIBS psx_diagnostics)
