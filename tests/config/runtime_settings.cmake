psx_add_gtest(test_runtime_settings
  SOURCES config_fixture.cpp test_runtime_config.cpp test_user_settings.cpp test_game_options.cpp
  LIBS psx_runtime)
