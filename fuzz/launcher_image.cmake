psx_add_fuzz_target(launcher_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_image_fuzz.cpp LIBS psx_runtime)
