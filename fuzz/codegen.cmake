psx_add_fuzz_target(codegen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/codegen_fuzz.cpp
                    LIBS psx_cg_lib_checked INCLUDES ${CMAKE_SOURCE_DIR}/runtime)
