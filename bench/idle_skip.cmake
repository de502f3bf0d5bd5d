if(TARGET psx_gen_idle_skip_loops)
  psx_add_bench(bench_idle_skip SOURCES idle_skip_bench.cpp ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp
                LIBS psx_gen_idle_skip_loops psx_runtime)
  target_include_directories(bench_idle_skip PRIVATE ${CMAKE_SOURCE_DIR}/tests/codegen ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(bench_idle_skip PRIVATE IDLE_SKIP_EXE="${CMAKE_BINARY_DIR}/guest/idle_skip_loops.exe")
endif()
