if(TARGET psx_gen_load_accel_vsync)
  psx_add_bench(bench_load_accel SOURCES load_accel_bench.cpp ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp
                LIBS psx_gen_load_accel_vsync psx_runtime)
  target_include_directories(bench_load_accel PRIVATE ${CMAKE_SOURCE_DIR}/tests/codegen ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(bench_load_accel PRIVATE LOAD_ACCEL_EXE="${CMAKE_BINARY_DIR}/guest/load_accel_vsync.exe")
endif()
