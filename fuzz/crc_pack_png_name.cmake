psx_add_fuzz_target(crc_pack_png_name SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crc_pack_png_name_fuzz.cpp
                    LIBS psx_textures)
