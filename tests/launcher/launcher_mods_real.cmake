# The Mods pages over the mod runtime's own provider, ending in a boot of
# the demo with the mod the pages switched on.
find_package(ZLIB QUIET)
if(TARGET psx_gen_demo_game AND ZLIB_FOUND AND NOT WIN32)
  add_executable(test_launcher_mods_real ${CMAKE_CURRENT_SOURCE_DIR}/launcher_mods_real_test.cpp)
  target_link_libraries(test_launcher_mods_real PRIVATE psx_runtime ZLIB::ZLIB GTest::gtest GTest::gtest_main
                        Threads::Threads)
  target_include_directories(test_launcher_mods_real PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_launcher_mods_real PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_launcher_mods_real PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>"
                             DEMO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(test_launcher_mods_real kelvanite demo_disc demo_exe_copy)
  gtest_discover_tests(test_launcher_mods_real DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
