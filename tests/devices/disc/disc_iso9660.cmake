include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_iso9660 SOURCES disc/disc_iso9660_test.cpp)
