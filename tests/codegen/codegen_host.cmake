# The code generator host: progress lines, setup files, pins, project
# discovery, the self-check and the toolchain search on scratch trees.
psx_add_gtest(test_codegen_host SOURCES codegen_progress_test.cpp codegen_sidecar_test.cpp codegen_project_test.cpp
              LIBS psx_codegen)
