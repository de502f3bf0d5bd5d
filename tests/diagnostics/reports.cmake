# The report writers' formatter and sink, the freeze watchdog's judgement,
# the exit trace, the frame trace's exports and the present image ring.
psx_add_gtest(test_diag_format SOURCES diag_format_test.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_freeze_policy SOURCES freeze_policy_test.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_frame_trace_export SOURCES frame_trace_export_test.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_present_image_ring SOURCES present_image_ring_test.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_exit_trace SOURCES exit_trace_test.cpp LIBS psx_runtime)

# The crash probe: a program that ends in the way its first word names; the
# report tests run copies of it in folders of their own.
psx_add_guest_program(crash_probe_guest NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash_probe_guest.S)
psx_harness_guest(crash_probe_guest)
add_executable(diag_crash_probe ${CMAKE_CURRENT_LIST_DIR}/crash_probe_main.cpp)
target_link_libraries(diag_crash_probe PRIVATE psx_gen_crash_probe_guest psx_cg_harness Threads::Threads)
target_compile_definitions(diag_crash_probe PRIVATE
                           CRASH_PROBE_GUEST_EXE="${CMAKE_BINARY_DIR}/guest/crash_probe_guest.exe")
set_target_properties(diag_crash_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
psx_add_gtest(test_diag_crash_reports SOURCES crash_reports_test.cpp)
add_dependencies(test_diag_crash_reports diag_crash_probe)
target_compile_definitions(test_diag_crash_reports PRIVATE CRASH_PROBE="$<TARGET_FILE:diag_crash_probe>")
