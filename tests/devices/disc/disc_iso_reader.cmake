include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_iso_reader SOURCES disc/disc_iso_reader_test.cpp)
