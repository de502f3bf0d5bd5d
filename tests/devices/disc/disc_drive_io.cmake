include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_drive_io SOURCES disc/disc_drive_io_test.cpp)
