# Translated versus interpreted guest MIPS on one CPU-bound program.
if(EXISTS ${CMAKE_SOURCE_DIR}/runtime/core/scheduler.cpp AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/core/psx_game_table.cpp)
  psx_translate_exe(cg_bench EXE ${CMAKE_BINARY_DIR}/guest/cg_bench.exe DEPENDS guest_cg_bench PREFIX cg_bench)
  psx_add_bench(codegen_bench SOURCES codegen_bench.cpp ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp
                LIBS psx_gen_cg_bench psx_runtime)
  target_include_directories(codegen_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/codegen)
  target_compile_definitions(codegen_bench PRIVATE CG_BENCH_EXE="${CMAKE_BINARY_DIR}/guest/cg_bench.exe")
endif()
