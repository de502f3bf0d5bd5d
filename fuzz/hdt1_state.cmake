psx_add_fuzz_target(hdt1_state SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hdt1_state_fuzz.cpp LIBS psx_textures)
