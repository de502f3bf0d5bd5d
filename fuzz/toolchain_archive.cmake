psx_add_fuzz_target(toolchain_archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolchain_archive_fuzz.cpp LIBS psx_mods)
