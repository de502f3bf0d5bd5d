# The inline multiply/divide unit set and wait of translated bodies at the
# devices' distance, on a machine state set up by hand.
psx_add_gtest(test_codegen_body_unit SOURCES body_unit_test.cpp LIBS psx_codegen psx_cg_lib_checked)
