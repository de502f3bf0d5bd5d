# The code generator host: progress lines, setup files, pins, project
# discovery, the self-check and the toolchain search on scratch trees.
psx_add_gtest(test_codegen_host SOURCES codegen_progress_test.cpp codegen_sidecar_test.cpp codegen_project_test.cpp
              LIBS psx_codegen)
# Generate, the BIOS for it and the relaunch, against stand-in programs
# (shell scripts) in scratch projects.
if(NOT WIN32)
  psx_add_gtest(test_codegen_generate SOURCES codegen_generate_test.cpp LIBS psx_codegen)
  # our generator's generate command on the demo disc, against the build's
  # own translation of the demo
  add_dependencies(test_codegen_generate psx_cg_tool psx_gen_demo_game)
  target_compile_definitions(test_codegen_generate PRIVATE PSX_CODEGEN_TOOL="$<TARGET_FILE:psx_cg_tool>"
    DEMO_CUE="${PSX_DEMO_CUE}" DEMO_EXE="${CMAKE_BINARY_DIR}/bin/demo/KLVN_000.01" DEMO_SEEDS="${CMAKE_BINARY_DIR}/guest/demo/demo_seeds.txt"
    DEMO_GENERATED="${CMAKE_BINARY_DIR}/generated/demo_game")
endif()
# Toolchain installation, repair and the update check on scratch caches
# (test archives made with zlib; file:// addresses stand for the release
# host), and the profile-guided rebuild of a small project with the
# system's cmake and gcc.
find_package(ZLIB QUIET)
if(NOT WIN32 AND ZLIB_FOUND)
  psx_add_gtest(test_codegen_toolchain SOURCES codegen_toolchain_install_test.cpp codegen_optimise_test.cpp
                LIBS psx_codegen ZLIB::ZLIB)
  target_compile_definitions(test_codegen_toolchain PRIVATE PSX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
