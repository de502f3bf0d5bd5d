# Rewind over an hour of emulated play on the demo disc: memory and speed.
if(TARGET psx_gen_demo_game)
  psx_add_bench(bench_rewind SOURCES rewind_bench.cpp LIBS psx_gen_openbios psx_gen_demo_game psx_runtime)
  target_include_directories(bench_rewind PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # beside the program: the bundled BIOS is looked for beside the executable
  set_target_properties(bench_rewind PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_compile_definitions(bench_rewind PRIVATE REWIND_BENCH_GAME_TOML="${CMAKE_BINARY_DIR}/bin/game.toml")
  add_dependencies(bench_rewind demo_disc guest_bios_bundled)
endif()
