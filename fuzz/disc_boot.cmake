psx_add_fuzz_target(disc_boot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/disc_boot_fuzz.cpp LIBS psx_runtime)
