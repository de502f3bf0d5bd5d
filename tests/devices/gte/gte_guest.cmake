# Coprocessor probes run as a translated guest program and through the
# interpreter; both must match the coprocessor driven directly.
psx_add_guest_program(gte_probe NO_CRT0 SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/gte/gte_probe.S)
psx_add_harness_test(test_gte_guest GUEST gte_probe SOURCES gte/gte_guest_test.cpp)
