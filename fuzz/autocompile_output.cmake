psx_add_fuzz_target(autocompile_output SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/autocompile_output_fuzz.cpp
                    ${CMAKE_SOURCE_DIR}/runtime/overlay/autocompile_protocol.cpp
                    INCLUDES ${CMAKE_SOURCE_DIR}/runtime)
