# Code generator tests: analysis on hand-made images, on the generator
# built with checked iterators (tools/codegen). They need no guest program,
# so the Windows cross build runs them too.
psx_add_gtest(test_codegen_analysis SOURCES test_cg_analysis.cpp LIBS psx_cg_lib_checked)
# the packed miss points are read back with the runtime's own decoder
target_include_directories(test_codegen_analysis PRIVATE ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
# the batch kept in a body's local: the syncs around the calls
psx_add_gtest(test_codegen_batch_local SOURCES test_cg_batch_local.cpp LIBS psx_cg_lib_checked)
