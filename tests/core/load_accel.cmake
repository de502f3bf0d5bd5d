# VSync-query acceleration against the translated guest function it
# replaces, on the code generator's harness. The drive's load state and the
# event queries are wrapped at link time for the event-horizon cases.
psx_add_guest_program(load_accel_vsync NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_accel_guest.S)
psx_add_harness_test(test_load_accel GUEST load_accel_vsync DEFINE LOAD_ACCEL_EXE
                     SOURCES load_accel_test.cpp)
target_link_options(test_load_accel PRIVATE -Wl,--wrap=cdrom_load_in_progress
                    -Wl,--wrap=cycles_to_next_event -Wl,--wrap=cdrom_cycles_to_irq)
