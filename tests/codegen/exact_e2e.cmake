# Exactness of the CPU, the bus and the timers: each probe program runs
# translated and interpreted on the real runtime (one test program per
# translated executable).
psx_add_harness_test(test_exact_cpu GUEST exact_cpu SOURCES test_exact_cpu.cpp)
psx_add_harness_test(test_exact_bus GUEST exact_bus SOURCES test_exact_bus.cpp)
psx_add_harness_test(test_exact_ram GUEST exact_ram SOURCES test_exact_ram.cpp)
psx_add_harness_test(test_exact_ld GUEST exact_ld SOURCES test_exact_ld.cpp)
psx_add_harness_test(test_exact_ld_steps GUEST exact_ld PER_INSTRUCTION SOURCES test_exact_ld.cpp)
psx_add_harness_test(test_exact_cpu_steps GUEST exact_cpu PER_INSTRUCTION SOURCES test_exact_cpu.cpp)
psx_add_harness_test(test_exact_exc GUEST exact_exc SOURCES test_exact_exc.cpp)
psx_add_harness_test(test_exact_exc_steps GUEST exact_exc PER_INSTRUCTION SOURCES test_exact_exc.cpp)
psx_add_harness_test(test_exact_vec GUEST exact_vec SOURCES test_exact_vec.cpp)
psx_add_harness_test(test_exact_vec_steps GUEST exact_vec PER_INSTRUCTION SOURCES test_exact_vec.cpp)
