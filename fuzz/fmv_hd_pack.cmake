psx_add_fuzz_target(fmv_hd_pack SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fmv_hd_pack_fuzz.cpp LIBS psx_runtime)
