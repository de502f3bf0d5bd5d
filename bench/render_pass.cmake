# One empty render pass (checkpoint and restore) on the save-state test
# program's machine.
psx_add_harness_test(bench_render_pass BENCH GUEST state_machine SOURCES render_pass_bench.cpp)
