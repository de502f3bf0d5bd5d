# The inspection server on the real machine running a translated guest.
psx_add_guest_program(debug_server_guest NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/debug_server_guest.S)
psx_add_harness_test(test_debug_server_guest GUEST debug_server_guest SOURCES debug_server_guest_test.cpp)
