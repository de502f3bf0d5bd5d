# Code generator tests: analysis on hand-made images, on the generator
# built with checked iterators (tools/codegen). They need no guest program,
# so the Windows cross build runs them too.
psx_add_gtest(test_codegen_analysis SOURCES test_cg_analysis.cpp LIBS psx_cg_lib_checked)
