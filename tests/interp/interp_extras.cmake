# Interpreter extras: precise slicing, guest spans, the lock-step checkers
# and the interpreter diagnostics.
include(${CMAKE_CURRENT_LIST_DIR}/interp_snippets.cmake)
psx_add_gtest(test_interp_extras
  SOURCES interp_extras_test.cpp interp_support.cpp
  LIBS psx_runtime)
add_dependencies(test_interp_extras interp_snippets)
target_compile_definitions(test_interp_extras PRIVATE PSX_INTERP_SNIPPET_DIR="${PSX_INTERP_SNIPPET_DIR}")
psx_add_gtest(test_interp_diag
  SOURCES interp_diag_test.cpp
  LIBS psx_runtime)
