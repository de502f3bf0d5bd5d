# Code generator tests: translated guest programs run against a stand-in
# runtime (the analysis on hand-made images is in codegen_analysis.cmake).

psx_translate_exe(cg_shapes_mock EXE ${CMAKE_BINARY_DIR}/guest/cg_shapes.exe DEPENDS guest_cg_shapes
                  PREFIX cg_shapes FILES 2 PER_INSTRUCTION INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/mock)
psx_add_gtest(test_codegen_shapes SOURCES test_cg_shapes.cpp cg_mock_runtime.cpp LIBS psx_gen_cg_shapes_mock)
target_include_directories(test_codegen_shapes BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mock
  ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
target_compile_definitions(test_codegen_shapes PRIVATE CG_SHAPES_EXE="${CMAKE_BINARY_DIR}/guest/cg_shapes.exe")

# Random MIPS I functions (fixed seed), made by a host tool at build time.
add_executable(cg_randprog cg_randprog.cpp)
set_target_properties(cg_randprog PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(cg_random_exe ${CMAKE_BINARY_DIR}/guest/cg_random.exe)
set(cg_random_h ${CMAKE_BINARY_DIR}/generated/cg_random_fns.h)
add_custom_command(OUTPUT ${cg_random_exe} ${cg_random_h}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/guest ${CMAKE_BINARY_DIR}/generated
  COMMAND cg_randprog --seed 20261219 --count 120 --out ${cg_random_exe} --header ${cg_random_h}
  DEPENDS cg_randprog VERBATIM)
add_custom_target(guest_cg_random DEPENDS ${cg_random_exe} ${cg_random_h})
psx_translate_exe(cg_random_mock EXE ${cg_random_exe} DEPENDS guest_cg_random
                  PREFIX cg_random FILES 4 PER_INSTRUCTION INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/mock)
psx_add_gtest(test_codegen_random_mock SOURCES test_cg_random_mock.cpp cg_mock_runtime.cpp
              LIBS psx_gen_cg_random_mock)
target_include_directories(test_codegen_random_mock BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mock
  ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(test_codegen_random_mock PRIVATE CG_RANDOM_EXE="${cg_random_exe}")
add_dependencies(test_codegen_random_mock guest_cg_random)

# The analysis on real compiler output: the C program's jump tables.
psx_add_gtest(test_codegen_cprog_analysis SOURCES test_cg_cprog_analysis.cpp LIBS psx_cg_lib_checked)
target_compile_definitions(test_codegen_cprog_analysis PRIVATE
  CG_CPROG_EXE="${CMAKE_BINARY_DIR}/guest/cg_cprog.exe" CG_CPROG_ELF="${CMAKE_BINARY_DIR}/guest/cg_cprog.elf")
add_dependencies(test_codegen_cprog_analysis guest_cg_cprog)
