# One autocompile run of a small capture: the runner starts our generator
# in its overlay form, which builds one module with the host C++ compiler.
psx_add_bench(overlay_autocompile_bench SOURCES overlay_autocompile_bench.cpp LIBS psx_runtime)
add_dependencies(overlay_autocompile_bench psx_cg_tool)
target_compile_definitions(overlay_autocompile_bench PRIVATE
  PSX_CODEGEN="$<TARGET_FILE:psx_cg_tool>"
  PSX_RUNTIME_DIR="${CMAKE_SOURCE_DIR}/runtime"
  PSX_HOST_CXX="${CMAKE_CXX_COMPILER}")
# the module binds to the runtime in the program that loads it
set_target_properties(overlay_autocompile_bench PROPERTIES ENABLE_EXPORTS ON)
