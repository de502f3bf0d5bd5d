# The overlay dispatch check on the interpreter's hot path with no module
# loaded (bench/overlay_dispatch_callgrind.sh counts it).
if(NOT TARGET interp_snippets)
  include(${CMAKE_SOURCE_DIR}/tests/interp/interp_snippets.cmake)
endif()
psx_add_bench(bench_overlay_dispatch SOURCES overlay_dispatch_bench.cpp LIBS psx_runtime)
add_dependencies(bench_overlay_dispatch interp_snippets)
target_compile_definitions(bench_overlay_dispatch PRIVATE PSX_INTERP_SNIPPET_DIR="${PSX_INTERP_SNIPPET_DIR}")
