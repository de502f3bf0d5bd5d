psx_add_fuzz_target(overlay_captures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/overlay_captures_fuzz.cpp
                    LIBS psx_cg_lib_checked INCLUDES ${CMAKE_SOURCE_DIR}/runtime)
