# The program on the demo disc, headless at full speed: translated and
# interpreted, side by side.
if(TARGET psx_gen_demo_game)
  psx_add_bench(bench_startup_demo SOURCES startup_demo_bench.cpp)
  target_include_directories(bench_startup_demo PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_startup_demo PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>")
  add_dependencies(bench_startup_demo kelvanite demo_disc)
endif()
