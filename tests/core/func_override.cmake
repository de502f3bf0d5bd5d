# Guest function overrides on the real runtime.
psx_add_gtest(test_func_override SOURCES func_override_test.cpp LIBS psx_cg_harness)
target_include_directories(test_func_override PRIVATE ${CMAKE_CURRENT_LIST_DIR})
