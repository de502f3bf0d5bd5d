# Translated versus interpreted guest MIPS on one CPU-bound program, and on
# straight-line ALU code; each also in the per-instruction form (..._steps)
# for comparison. bench/codegen_callgrind.sh counts host instructions per
# guest instruction of all four.
psx_add_harness_test(codegen_bench BENCH GUEST cg_bench FILES 2 SOURCES codegen_bench.cpp)
psx_add_harness_test(codegen_alu_bench BENCH GUEST cg_alu DEFINE CG_BENCH_EXE SOURCES codegen_bench.cpp)
target_compile_definitions(codegen_alu_bench PRIVATE CG_BENCH_NAME="codegen_alu")
if(NOT PSX_SANITIZE)
  psx_add_harness_test(codegen_bench_steps BENCH PER_INSTRUCTION GUEST cg_bench FILES 2 SOURCES codegen_bench.cpp)
  target_compile_definitions(codegen_bench_steps PRIVATE CG_BENCH_NAME="codegen_steps")
  psx_add_harness_test(codegen_alu_bench_steps BENCH PER_INSTRUCTION GUEST cg_alu DEFINE CG_BENCH_EXE
                       SOURCES codegen_bench.cpp)
  target_compile_definitions(codegen_alu_bench_steps PRIVATE CG_BENCH_NAME="codegen_alu_steps")
endif()
# The same on a large C program of compiler-made shape, with the generator's
# figures and the compile time of its generated C++. The file count can be
# changed to compare splits (PSX_CG_BENCH_FILES). Not in sanitizer builds:
# it would measure the sanitizers and only lengthen their build.
if(NOT PSX_SANITIZE)
  set(PSX_CG_BENCH_FILES 64 CACHE STRING "Files the benchmark's C program is translated into")
  psx_add_harness_test(codegen_cprog_bench BENCH TIMED GUEST cg_cprog_bench FILES ${PSX_CG_BENCH_FILES}
                       SOURCES codegen_cprog_bench.cpp)
endif()
# The bytes of host code and tables the generator's output takes per guest
# word, read from the generated objects (bench/codegen_bytes.sh): each
# translated program's object list and guest word count beside the script's
# build folder.
foreach(gen cg_bench cg_cprog_bench)
  if(TARGET psx_gen_${gen})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench/codegen_bytes/${gen}.objects
         CONTENT "$<JOIN:$<TARGET_OBJECTS:psx_gen_${gen}>,\n>\n")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench/codegen_bytes/${gen}.stats
         CONTENT "${CMAKE_BINARY_DIR}/generated/${gen}/${gen}_stats.txt\n")
  endif()
endforeach()
