# The code generator host: progress lines, setup files, pins, project
# discovery, the self-check and the toolchain search on scratch trees.
psx_add_gtest(test_codegen_host SOURCES codegen_progress_test.cpp codegen_sidecar_test.cpp codegen_project_test.cpp
              LIBS psx_codegen)
# Generate, the BIOS for it and the relaunch, against stand-in programs
# (shell scripts) in scratch projects.
if(NOT WIN32)
  psx_add_gtest(test_codegen_generate SOURCES codegen_generate_test.cpp LIBS psx_codegen)
endif()
