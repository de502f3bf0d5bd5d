psx_add_fuzz_target(pack_texture_name SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pack_texture_name_fuzz.cpp
                    LIBS psx_textures)
