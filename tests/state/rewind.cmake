# Rewind's snapshot store, settings, capture cadence and browser; the netplay
# configuration, pad normalisation and match texts.
psx_add_gtest(test_rewind SOURCES rewind_test.cpp state_test_util.cpp LIBS psx_cg_harness)
# the browser's panel is compared with a golden image
pkg_check_modules(PSX_STATE_TEST_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(test_rewind PRIVATE PkgConfig::PSX_STATE_TEST_STB)
target_compile_definitions(test_rewind PRIVATE
  REWIND_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden"
  REWIND_GOLDEN_FAILURES="${CMAKE_BINARY_DIR}/tests/golden_failures")
psx_add_gtest(test_netplay_config SOURCES netplay_config_test.cpp LIBS psx_runtime)
# The rollback self-check's settings and input generator.
psx_add_gtest(test_selfcheck SOURCES selfcheck_test.cpp state_test_util.cpp LIBS psx_cg_harness)
