# VSync-query acceleration against the translated guest function it
# replaces, on the code generator's harness. The drive's load state and the
# event queries are wrapped at link time for the event-horizon cases.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp AND COMMAND psx_translate_exe)
  psx_add_guest_program(load_accel_vsync NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_accel_guest.S)
  psx_translate_exe(load_accel_vsync EXE ${CMAKE_BINARY_DIR}/guest/load_accel_vsync.exe
                    DEPENDS guest_load_accel_vsync PREFIX load_accel_vsync FILES 1)
  psx_add_gtest(test_load_accel SOURCES load_accel_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp
                LIBS psx_gen_load_accel_vsync psx_runtime)
  target_include_directories(test_load_accel PRIVATE ${CMAKE_SOURCE_DIR}/tests/codegen
                             ${CMAKE_BINARY_DIR}/generated)
  target_link_options(test_load_accel PRIVATE -Wl,--wrap=cdrom_load_in_progress
                      -Wl,--wrap=cycles_to_next_event -Wl,--wrap=cdrom_cycles_to_irq)
  set_target_properties(test_load_accel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/load_accel)
  target_compile_definitions(test_load_accel PRIVATE
                             LOAD_ACCEL_EXE="${CMAKE_BINARY_DIR}/guest/load_accel_vsync.exe")
endif()
