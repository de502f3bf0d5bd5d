# The recorded-frame commands over loopback (PNG files read back with stb).
pkg_check_modules(PSX_DEBUG_FRAMES_STB REQUIRED IMPORTED_TARGET stb)
psx_add_gtest(test_debug_frames SOURCES debug_frames_test.cpp LIBS psx_runtime PkgConfig::PSX_DEBUG_FRAMES_STB)
