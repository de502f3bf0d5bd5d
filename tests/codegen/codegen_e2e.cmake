# End-to-end and differential tests of translated programs on the real
# runtime: one test program per translated executable (each has its own
# game table). They need the core's loop, interrupts and scheduler.
psx_add_harness_test(test_codegen_cg_calls GUEST cg_calls FILES 2 SOURCES test_cg_e2e_calls.cpp)
psx_add_harness_test(test_codegen_cg_irq GUEST cg_irq FILES 2 SOURCES test_cg_e2e_irq.cpp)
psx_add_harness_test(test_codegen_cg_random GUEST cg_random FILES 2 SOURCES test_cg_diff_random.cpp)
add_dependencies(test_codegen_cg_random guest_cg_random)
psx_add_harness_test(test_codegen_cg_bench_e2e GUEST cg_bench FILES 2 SOURCES test_cg_e2e_bench.cpp)
# The C program of compiler-made shape (switches, pointer calls, walks).
psx_add_harness_test(test_codegen_cg_cprog GUEST cg_cprog FILES 4 SOURCES test_cg_diff_cprog.cpp)
# The same differential tests on the per-instruction form: both forms agree
# with the interpreter on registers, memory and the guest cycle count.
psx_add_harness_test(test_codegen_cg_random_steps GUEST cg_random FILES 2 PER_INSTRUCTION
                     SOURCES test_cg_diff_random.cpp)
add_dependencies(test_codegen_cg_random_steps guest_cg_random)
psx_add_harness_test(test_codegen_cg_cprog_steps GUEST cg_cprog FILES 4 PER_INSTRUCTION SOURCES test_cg_diff_cprog.cpp)
# Runs holding RAM loads and stores, broken by accesses that leave RAM.
psx_add_harness_test(test_codegen_cg_runs GUEST cg_runs FILES 1 SOURCES test_cg_diff_runs.cpp)
psx_add_harness_test(test_codegen_cg_runs_steps GUEST cg_runs FILES 1 PER_INSTRUCTION SOURCES test_cg_diff_runs.cpp)
# Multiply/divide results read at every distance, a timer due in the waits.
psx_add_harness_test(test_codegen_cg_muldiv GUEST cg_muldiv FILES 4 SOURCES test_cg_diff_muldiv.cpp)
psx_add_harness_test(test_codegen_cg_muldiv_steps GUEST cg_muldiv FILES 4 PER_INSTRUCTION
                     SOURCES test_cg_diff_muldiv.cpp)
