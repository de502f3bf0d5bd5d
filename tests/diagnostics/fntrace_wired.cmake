# The function trace through the real wiring: needs the translated-code
# harness, so the Windows cross build leaves this unit out.
psx_add_gtest(test_diag_fntrace_wired SOURCES fntrace_wired_test.cpp LIBS psx_cg_harness)
