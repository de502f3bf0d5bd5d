# The write watch on a translated and on an interpreted guest.
psx_add_guest_program(watch_guest NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/watch_guest.S)
psx_add_harness_test(test_watch_guest GUEST watch_guest SOURCES watch_guest_test.cpp)
