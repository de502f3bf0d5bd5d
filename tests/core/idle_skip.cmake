# Idle skip and the guest cycle scale on the real runtime, and the
# translated-loop equivalence test on the code generator's harness.
psx_add_gtest(test_idle_skip SOURCES idle_skip_test.cpp hle_test_machine.cpp LIBS psx_runtime)
target_include_directories(test_idle_skip PRIVATE ${CMAKE_CURRENT_LIST_DIR})

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp AND COMMAND psx_translate_exe)
  psx_add_guest_program(idle_skip_loops NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_skip_guest.S)
  psx_translate_exe(idle_skip_loops EXE ${CMAKE_BINARY_DIR}/guest/idle_skip_loops.exe
                    DEPENDS guest_idle_skip_loops PREFIX idle_skip_loops FILES 1)
  psx_add_gtest(test_idle_skip_e2e SOURCES idle_skip_e2e_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp
                LIBS psx_gen_idle_skip_loops psx_runtime)
  target_include_directories(test_idle_skip_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests/codegen
                             ${CMAKE_BINARY_DIR}/generated)
  # Its own folder: the harness writes a blank ROM beside the executable.
  set_target_properties(test_idle_skip_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests/idle_skip_e2e)
  target_compile_definitions(test_idle_skip_e2e PRIVATE
                             IDLE_SKIP_EXE="${CMAKE_BINARY_DIR}/guest/idle_skip_loops.exe")
endif()
