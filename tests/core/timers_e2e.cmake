# A translated and an interpreted guest program count timer interrupts.
psx_add_guest_program(timers_irq NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_irq_guest.S)
psx_add_harness_test(test_timers_e2e GUEST timers_irq SOURCES timers_e2e_test.cpp)
