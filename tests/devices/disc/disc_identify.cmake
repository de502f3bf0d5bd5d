include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_identify SOURCES disc/disc_identify_test.cpp)
