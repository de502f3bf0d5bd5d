# A rotating cube run as a guest program, interpreted and translated, with
# the precision layer following its screen coordinates into memory.
psx_add_guest_program(pgxp_cube SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/pgxp/pgxp_cube.c)
psx_add_harness_test(test_pgxp_guest GUEST pgxp_cube SOURCES pgxp/pgxp_guest_test.cpp)
