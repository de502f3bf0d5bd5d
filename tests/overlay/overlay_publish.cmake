# The autocompile runner with a stand-in compile command, and publication of
# announced modules into the loader.
add_executable(autocompile_child fixtures/autocompile_child.cpp)
set_target_properties(autocompile_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
psx_overlay_test(test_autocompile SOURCES autocompile_test.cpp overlay_support.cpp)
add_dependencies(test_autocompile autocompile_child)
target_compile_definitions(test_autocompile PRIVATE AC_CHILD="$<TARGET_FILE:autocompile_child>")
