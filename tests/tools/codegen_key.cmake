# The code generator key follows what shapes generated code: a small source
# tree is keyed, then changed one file at a time.
add_test(NAME codegen_key_follows_the_generator
         COMMAND ${CMAKE_COMMAND} -DKEY_SCRIPT=${CMAKE_SOURCE_DIR}/cmake/PsxCodegenKey.cmake
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/codegen_key_work
                 -P ${CMAKE_CURRENT_LIST_DIR}/codegen_key/key_test.cmake)
# ... and the build's header names the key the runtime and the generator use.
add_test(NAME codegen_key_inputs_of_this_tree
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLIST_ONLY=ON
                 -P ${CMAKE_SOURCE_DIR}/cmake/PsxCodegenKey.cmake)
set_tests_properties(codegen_key_inputs_of_this_tree PROPERTIES PASS_REGULAR_EXPRESSION
  "runtime/include/psx_timing.h.*tools/codegen/cg_emit_files.cpp")
