include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_paths SOURCES disc/disc_paths_test.cpp)
