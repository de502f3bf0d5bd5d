# The overlay set-up worker: capture store, settings files, the built
# compile command, the environment's words and the tier's command choice.
psx_add_gtest(test_host_overlay_setup SOURCES startup/overlay_setup_test.cpp LIBS psx_runtime)
