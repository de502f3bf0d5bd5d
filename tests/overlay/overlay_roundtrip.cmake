# The overlay loop end to end: run-time code interpreted, captured, compiled
# by the autocompile run with our generator, published and run natively.
# The test program exports its symbols: compiled modules bind to the
# runtime's functions and variables in it, as they do in the program.
interp_snippet(overlay_e2e 0x80100000 SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/snippets)
add_custom_target(overlay_e2e_snippet DEPENDS ${PSX_INTERP_SNIPPET_DIR}/overlay_e2e.bin
                  ${PSX_INTERP_SNIPPET_DIR}/overlay_e2e.sym)
psx_add_gtest(test_overlay_roundtrip SOURCES overlay_roundtrip_test.cpp ${CMAKE_SOURCE_DIR}/tests/interp/interp_support.cpp LIBS psx_runtime)
add_dependencies(test_overlay_roundtrip overlay_e2e_snippet psx_overlay_toolchain)
set_target_properties(test_overlay_roundtrip PROPERTIES ENABLE_EXPORTS ON)
target_compile_definitions(test_overlay_roundtrip PRIVATE
  PSX_INTERP_SNIPPET_DIR="${PSX_INTERP_SNIPPET_DIR}"
  PSX_OVERLAY_TOOLCHAIN="${CMAKE_BINARY_DIR}/bin/overlay_toolchain")
