# The function-entry trace commands on a translated guest.
psx_add_guest_program(fntrace_guest NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fntrace_guest.S)
psx_add_harness_test(test_fntrace_guest GUEST fntrace_guest SOURCES fntrace_guest_test.cpp)
