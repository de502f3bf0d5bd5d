# Save and load of the whole machine part-way through the save-state test
# program (tests/guest/state).
psx_add_harness_test(bench_savestate BENCH GUEST state_machine SOURCES savestate_bench.cpp)
