psx_add_gtest(test_widescreen_config
  SOURCES config_fixture.cpp test_widescreen_config.cpp
  LIBS psx_runtime)
