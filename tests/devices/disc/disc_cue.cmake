include(${CMAKE_CURRENT_LIST_DIR}/disc_fixtures.cmake)
psx_add_disc_test(test_disc_cue SOURCES disc/disc_cue_test.cpp)
