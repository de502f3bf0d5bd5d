# Interpreter throughput on a CPU-bound guest loop (MIPS snippet).
if(NOT TARGET interp_snippets)
  include(${CMAKE_SOURCE_DIR}/tests/interp/interp_snippets.cmake)
endif()
psx_add_bench(interp_bench SOURCES interp_bench.cpp LIBS psx_runtime)
add_dependencies(interp_bench interp_snippets)
target_compile_definitions(interp_bench PRIVATE PSX_INTERP_SNIPPET_DIR="${PSX_INTERP_SNIPPET_DIR}")
