psx_add_fuzz_target(disc_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/disc_image_fuzz.cpp LIBS psx_runtime)
