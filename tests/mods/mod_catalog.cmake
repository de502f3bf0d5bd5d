psx_add_gtest(test_mods_catalog SOURCES mod_catalog_test.cpp mod_state_test.cpp LIBS psx_runtime)
psx_add_gtest(test_mods_selection SOURCES mod_selection_test.cpp LIBS psx_runtime)
find_package(ZLIB QUIET)
if(ZLIB_FOUND)
  # test archives are made with zlib
  psx_add_gtest(test_mods_installer SOURCES mod_installer_test.cpp LIBS psx_runtime ZLIB::ZLIB)
endif()
