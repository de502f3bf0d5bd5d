psx_add_fuzz_target(disc_mount SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/disc_mount_fuzz.cpp LIBS psx_runtime)
