# The scripted-input commands of the inspection server on any request line.
psx_add_fuzz_target(debug_input_commands SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/debug_input_commands_fuzz.cpp
                    LIBS psx_runtime)
