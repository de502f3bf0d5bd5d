psx_add_fuzz_target(pack_config_yaml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pack_config_yaml_fuzz.cpp
                    LIBS psx_textures)
