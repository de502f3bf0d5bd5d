psx_add_gtest(test_config_loader
  SOURCES config_fixture.cpp test_game_config_frame.cpp test_config_tables.cpp
          test_bios_config.cpp
  LIBS psx_runtime)
