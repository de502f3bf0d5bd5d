# The plain services, the instruction sites, texture banks and the guest
# services of the native mod interface.
psx_add_gtest(test_mods_services SOURCES mod_services_test.cpp mod_sites_test.cpp mod_texture_banks_test.cpp
              mod_guest_services_test.cpp LIBS psx_runtime)
# the inspection server's mod commands
psx_add_gtest(test_mod_commands SOURCES mod_commands_test.cpp LIBS psx_runtime)
