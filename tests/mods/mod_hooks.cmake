# The hook tables with their dispatch, and plug-in activation.
psx_add_gtest(test_mods_hooks SOURCES mod_hooks_test.cpp mod_activation_test.cpp LIBS psx_runtime)
# the built-in hook probe plug-in on a translated guest program
psx_add_harness_test(test_mods_hook_probe_guest GUEST mod_hook_probe SOURCES mod_hook_probe_guest_test.cpp)
