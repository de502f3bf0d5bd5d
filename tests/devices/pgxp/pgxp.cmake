# The precision layer: value model, memory and CPU tracking, the coprocessor's
# results and precision memories, precise-vertex queries, checkpoints and
# session arming.
psx_add_gtest(test_pgxp
  SOURCES pgxp/pgxp_test.cpp pgxp/pgxp_cpu_test.cpp pgxp/pgxp_gte_test.cpp
  LIBS psx_runtime)
