# The code generator host's texts: progress lines, setup files, pins.
psx_add_gtest(test_codegen_host SOURCES codegen_progress_test.cpp codegen_sidecar_test.cpp LIBS psx_codegen)
