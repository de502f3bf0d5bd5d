include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_identify SOURCES disc_identify_test.cpp)
