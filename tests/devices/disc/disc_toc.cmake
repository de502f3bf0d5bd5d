include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_toc SOURCES disc/disc_toc_test.cpp)
