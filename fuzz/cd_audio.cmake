psx_add_fuzz_target(cd_audio SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cd_audio_fuzz.cpp LIBS psx_runtime)
