# Resolution of a 100-package catalog, and the effective selections alone.
psx_add_bench(bench_mod_resolve SOURCES mod_resolve_bench.cpp LIBS psx_runtime)
target_include_directories(bench_mod_resolve PRIVATE ${CMAKE_SOURCE_DIR}/tests/mods)
