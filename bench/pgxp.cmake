# The precision layer's cost: the rotating cube of tests/guest/pgxp on the
# harness with PGXP off, in memory-only mode and in CPU mode, and the demo
# disc headless with geometry correction off and on.
if(TARGET guest_pgxp_cube)
  psx_add_harness_test(bench_pgxp_cube GUEST pgxp_cube SOURCES pgxp_cube_bench.cpp BENCH)
endif()
if(TARGET psx_gen_demo_game)
  psx_add_bench(bench_pgxp_demo SOURCES pgxp_demo_bench.cpp)
  target_include_directories(bench_pgxp_demo PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_pgxp_demo PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>")
  add_dependencies(bench_pgxp_demo kelvanite demo_disc)
endif()
