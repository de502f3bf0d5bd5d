# The host glue's steps that work beside the executable, run from a copy of
# the glue probe: disc preparation, the launcher's "play" and the in-game
# menu's relaunch.
add_executable(glue_probe ${CMAKE_CURRENT_SOURCE_DIR}/launcher/glue_probe_main.cpp)
target_link_libraries(glue_probe PRIVATE psx_runtime)
set_target_properties(glue_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
psx_host_probe_test(test_host_glue_probe SOURCES launcher/glue_probe_test.cpp)
add_dependencies(test_host_glue_probe glue_probe)
target_compile_definitions(test_host_glue_probe PRIVATE GLUE_PROBE="$<TARGET_FILE:glue_probe>")
