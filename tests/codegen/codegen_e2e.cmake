# End-to-end and differential tests of translated programs on the real
# runtime: one test program per translated executable (each has its own
# game table). They need the core's loop, interrupts and scheduler.
set(cg_core_ready TRUE)
foreach(f interrupts.cpp scheduler.cpp psx_game_table.cpp)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/runtime/core/${f})
    set(cg_core_ready FALSE)
  endif()
endforeach()

if(cg_core_ready)
  function(cg_e2e_test name exe_target exe_path source)
    psx_translate_exe(${name} EXE ${exe_path} DEPENDS ${exe_target} PREFIX ${name} FILES 2)
    psx_add_gtest(test_codegen_${name} SOURCES ${source} ${CMAKE_CURRENT_SOURCE_DIR}/cg_harness.cpp
                  LIBS psx_gen_${name} psx_runtime)
    target_include_directories(test_codegen_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                               ${CMAKE_BINARY_DIR}/generated)
  endfunction()
  cg_e2e_test(cg_calls guest_cg_calls ${CMAKE_BINARY_DIR}/guest/cg_calls.exe test_cg_e2e_calls.cpp)
  target_compile_definitions(test_codegen_cg_calls PRIVATE CG_CALLS_EXE="${CMAKE_BINARY_DIR}/guest/cg_calls.exe")
  cg_e2e_test(cg_irq guest_cg_irq ${CMAKE_BINARY_DIR}/guest/cg_irq.exe test_cg_e2e_irq.cpp)
  target_compile_definitions(test_codegen_cg_irq PRIVATE CG_IRQ_EXE="${CMAKE_BINARY_DIR}/guest/cg_irq.exe")
  cg_e2e_test(cg_random guest_cg_random ${cg_random_exe} test_cg_diff_random.cpp)
  target_compile_definitions(test_codegen_cg_random PRIVATE CG_RANDOM_EXE="${cg_random_exe}")
endif()
if(cg_core_ready)
  cg_e2e_test(cg_bench_e2e guest_cg_bench ${CMAKE_BINARY_DIR}/guest/cg_bench.exe test_cg_e2e_bench.cpp)
  target_compile_definitions(test_codegen_cg_bench_e2e PRIVATE CG_BENCH_EXE="${CMAKE_BINARY_DIR}/guest/cg_bench.exe")
endif()
