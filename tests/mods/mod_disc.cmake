psx_add_gtest(test_mods_disc SOURCES mod_disc_patch_test.cpp mod_disc_layout_test.cpp mod_derived_sidecar_test.cpp
              mod_image_digest_test.cpp LIBS psx_runtime)
if(NOT WIN32)
  # runs the xdelta3 program and shell-script stand-ins for it
  psx_add_gtest(test_mods_derived_disc SOURCES mod_derived_disc_test.cpp LIBS psx_runtime)
endif()
psx_add_gtest(test_mods_runtime SOURCES mod_runtime_test.cpp LIBS psx_runtime)
psx_add_gtest(test_mods_disc_files SOURCES mod_disc_files_test.cpp LIBS psx_runtime)
psx_add_gtest(test_mods_resident SOURCES mod_resident_test.cpp mod_resident_report_test.cpp LIBS psx_runtime)
psx_add_gtest(test_mods_resident_commands SOURCES mod_resident_commands_test.cpp LIBS psx_runtime)
