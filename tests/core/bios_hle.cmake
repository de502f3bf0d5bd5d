# BIOS high-level emulation and its start-up plan on the real runtime.
psx_add_gtest(test_bios_hle SOURCES bios_hle_test.cpp LIBS psx_cg_harness)
target_include_directories(test_bios_hle PRIVATE ${CMAKE_CURRENT_LIST_DIR})
