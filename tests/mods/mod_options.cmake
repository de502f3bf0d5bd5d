psx_add_gtest(test_mods_options SOURCES mod_options_test.cpp LIBS psx_runtime)
find_package(ZLIB QUIET)
if(ZLIB_FOUND AND NOT WIN32)
  # the round trip installs a test archive made with zlib and reads the
  # host's rows, which the cross build does not link
  psx_add_gtest(test_mods_provider SOURCES mod_provider_test.cpp LIBS psx_runtime ZLIB::ZLIB)
endif()
