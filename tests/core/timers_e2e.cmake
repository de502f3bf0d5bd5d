# Translated guest program on the real runtime; needs the core's loop,
# interrupts and scheduler, and the code generator's end-to-end harness.
set(timers_e2e_ready TRUE)
foreach(f runtime/core/interrupts.cpp runtime/core/scheduler.cpp runtime/core/psx_game_table.cpp
          tests/codegen/cg_harness.cpp)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${f})
    set(timers_e2e_ready FALSE)
  endif()
endforeach()
if(timers_e2e_ready AND COMMAND psx_translate_exe)
  psx_add_guest_program(timers_irq NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_irq_guest.S)
  psx_translate_exe(timers_irq EXE ${CMAKE_BINARY_DIR}/guest/timers_irq.exe DEPENDS guest_timers_irq
                    PREFIX timers_irq FILES 1)
  psx_add_gtest(test_timers_e2e SOURCES timers_e2e_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp
                LIBS psx_gen_timers_irq psx_runtime)
  target_include_directories(test_timers_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests/codegen
                             ${CMAKE_BINARY_DIR}/generated)
  # The harness writes its blank ROM beside the executable; a folder of its own
  # keeps parallel runs of other harness tests from truncating it under us.
  set_target_properties(test_timers_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests/timers_e2e)
  target_compile_definitions(test_timers_e2e PRIVATE
                             TIMERS_IRQ_EXE="${CMAKE_BINARY_DIR}/guest/timers_irq.exe")
endif()
