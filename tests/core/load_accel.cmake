# VSync-query acceleration against the translated guest function it
# replaces, on the code generator's harness. The test's drive rows stand in
# for the drive's load state and event distance, and the event query is
# wrapped at link time, for the event-horizon cases.
psx_add_guest_program(load_accel_vsync NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_accel_guest.S)
psx_add_harness_test(test_load_accel GUEST load_accel_vsync DEFINE LOAD_ACCEL_EXE
                     SOURCES load_accel_test.cpp)
target_link_options(test_load_accel PRIVATE -Wl,--wrap=cycles_to_next_event)
