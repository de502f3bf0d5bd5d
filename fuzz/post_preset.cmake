psx_add_fuzz_target(post_preset SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/post_preset_fuzz.cpp LIBS psx_gpu
                    INCLUDES ${CMAKE_SOURCE_DIR}/runtime)
