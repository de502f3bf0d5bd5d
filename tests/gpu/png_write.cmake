# The PNG writer, read back with zlib and a standard decoder.
pkg_check_modules(PSXPNG_STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(PSXPNG_ZLIB REQUIRED IMPORTED_TARGET zlib)
psx_add_gtest(test_png_write SOURCES png_write_test.cpp
  LIBS psx_gpu PkgConfig::PSXPNG_STB PkgConfig::PSXPNG_ZLIB)
