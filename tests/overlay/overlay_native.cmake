# Native dispatch, lazy region loading, the shadow diff and the inspection
# dumps on the fixture modules.
psx_overlay_test(test_overlay_native SOURCES overlay_native_test.cpp overlay_support.cpp)
