# DEFLATE decoding of a package archive's entries: ours against zlib's.
find_package(ZLIB QUIET)
if(ZLIB_FOUND)
  psx_add_bench(bench_mod_inflate SOURCES mod_inflate_bench.cpp LIBS psx_runtime ZLIB::ZLIB)
  target_include_directories(bench_mod_inflate PRIVATE ${CMAKE_SOURCE_DIR}/tests/mods)
endif()
