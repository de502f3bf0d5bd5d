psx_add_fuzz_target(replacement_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/replacement_image_fuzz.cpp
                    LIBS psx_textures)
