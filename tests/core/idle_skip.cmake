# Idle skip and the guest cycle scale on the real runtime, and the
# translated-loop equivalence test on the code generator's harness.
psx_add_gtest(test_idle_skip SOURCES idle_skip_test.cpp LIBS psx_cg_harness)
target_include_directories(test_idle_skip PRIVATE ${CMAKE_CURRENT_LIST_DIR})

psx_add_guest_program(idle_skip_loops NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_skip_guest.S)
psx_add_harness_test(test_idle_skip_e2e GUEST idle_skip_loops DEFINE IDLE_SKIP_EXE
                     SOURCES idle_skip_e2e_test.cpp)
psx_add_guest_program(idle_skip_pad_waits NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_skip_pad_guest.S)
psx_add_harness_test(test_idle_skip_pad_e2e GUEST idle_skip_pad_waits DEFINE IDLE_SKIP_PAD_EXE
                     SOURCES idle_skip_pad_e2e_test.cpp)
