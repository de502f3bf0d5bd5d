# Code generator tests: analysis on hand-made images, and translated guest
# programs run against a stand-in runtime.
psx_add_gtest(test_codegen_analysis SOURCES test_cg_analysis.cpp LIBS psx_cg_lib)

psx_translate_exe(cg_shapes_mock EXE ${CMAKE_BINARY_DIR}/guest/cg_shapes.exe DEPENDS guest_cg_shapes
                  PREFIX cg_shapes FILES 2 INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/mock)
psx_add_gtest(test_codegen_shapes SOURCES test_cg_shapes.cpp cg_mock_runtime.cpp LIBS psx_gen_cg_shapes_mock)
target_include_directories(test_codegen_shapes BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mock
  ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
target_compile_definitions(test_codegen_shapes PRIVATE CG_SHAPES_EXE="${CMAKE_BINARY_DIR}/guest/cg_shapes.exe")
