pkg_check_modules(PSX_BENCH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
psx_add_bench(bench_host_input SOURCES host_input_bench.cpp LIBS psx_runtime PkgConfig::PSX_BENCH_SDL2)
