# The dump writer and the no-replace publish under it, read back with zlib
# and a standard decoder.
pkg_check_modules(PSXDUMP_STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(PSXDUMP_ZLIB REQUIRED IMPORTED_TARGET zlib)
psx_add_gtest(test_texture_dump_png SOURCES texture_dump_png_test.cpp
  LIBS psx_textures PkgConfig::PSXDUMP_STB PkgConfig::PSXDUMP_ZLIB)
