psx_add_fuzz_target(codegen_progress SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/codegen_progress_fuzz.cpp
                    ${CMAKE_SOURCE_DIR}/runtime/codegen/codegen_progress.cpp
                    INCLUDES ${CMAKE_SOURCE_DIR}/runtime)
