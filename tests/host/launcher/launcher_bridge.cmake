# The launcher bridge: callbacks, verdicts and the settings block tables.
psx_add_gtest(test_host_launcher_bridge SOURCES launcher/launcher_bridge_test.cpp LIBS psx_disc_test_images psx_runtime)
add_dependencies(test_host_launcher_bridge disc_fixture_iso)
