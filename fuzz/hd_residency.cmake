psx_add_fuzz_target(hd_residency SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hd_residency_fuzz.cpp LIBS psx_textures)
