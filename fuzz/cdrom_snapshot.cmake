psx_add_fuzz_target(cdrom_snapshot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cdrom_snapshot_fuzz.cpp LIBS psx_runtime)
