# A run's load-delay stores as the generator writes them, applied to a
# machine state through the bodies' own helpers.
psx_add_gtest(test_codegen_run_writes SOURCES run_writes_test.cpp LIBS psx_codegen psx_cg_lib_checked)
