psx_add_fuzz_target(crc_pack_hashes_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crc_pack_hashes_ini_fuzz.cpp
                    LIBS psx_textures)
