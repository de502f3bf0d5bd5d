psx_add_gtest(test_ps1_exe_parser SOURCES test_ps1_exe_parser.cpp LIBS psx_runtime)
add_dependencies(test_ps1_exe_parser guest_trivial guest_trivial_kseg0)
target_compile_definitions(test_ps1_exe_parser PRIVATE
  PSX_GUEST_DIR="${CMAKE_BINARY_DIR}/guest")
