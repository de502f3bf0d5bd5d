psx_add_fuzz_target(disc_cue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/disc_cue_fuzz.cpp LIBS psx_runtime)
