# Interpreter, nested calls and fallback dispatcher on assembled snippets.
# Traps write psx_crash.txt beside the test programs; the programs whose
# tests trap and read it back hold its lock (also test_core_machine,
# test_gte and test_gpu_core).
psx_add_gtest(test_interp_exec
  SOURCES interp_exec_test.cpp interp_support.cpp
  LIBS psx_runtime LOCK psx_crash_txt)
psx_add_gtest(test_interp_dispatch
  SOURCES interp_dispatch_test.cpp interp_chain_test.cpp interp_support.cpp
  LIBS psx_runtime)
psx_add_gtest(test_interp_units
  SOURCES interp_units_test.cpp interp_state_test.cpp
  LIBS psx_runtime)
foreach(t test_interp_exec test_interp_dispatch)
  add_dependencies(${t} interp_snippets)
  target_compile_definitions(${t} PRIVATE PSX_INTERP_SNIPPET_DIR="${PSX_INTERP_SNIPPET_DIR}")
endforeach()
psx_add_gtest(test_interp_hooks
  SOURCES interp_hooks_test.cpp interp_support.cpp
  LIBS psx_runtime)
add_dependencies(test_interp_hooks interp_snippets)
target_compile_definitions(test_interp_hooks PRIVATE PSX_INTERP_SNIPPET_DIR="${PSX_INTERP_SNIPPET_DIR}")
psx_add_gtest(test_interp_fast
  SOURCES interp_fast_test.cpp interp_support.cpp
  LIBS psx_runtime)
add_dependencies(test_interp_fast interp_snippets)
target_compile_definitions(test_interp_fast PRIVATE PSX_INTERP_SNIPPET_DIR="${PSX_INTERP_SNIPPET_DIR}")
