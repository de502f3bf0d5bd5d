# A translated guest program that draws, counts, moves DMA and talks to the
# drive and the sound processor, saved and loaded while it runs, and rewound.
psx_add_guest_program(state_machine SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/state/state_machine.c)
psx_add_harness_test(test_savestate_guest GUEST state_machine
                     SOURCES savestate_guest_test.cpp rewind_guest_test.cpp state_test_util.cpp)
target_compile_definitions(test_savestate_guest PRIVATE STATE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
# Small functions called again and again: a state taken while calls run
# nested on the host stack.
psx_add_guest_program(state_calls SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/state/state_calls.c)
psx_add_harness_test(test_savestate_calls GUEST state_calls SOURCES savestate_calls_test.cpp state_test_util.cpp)
