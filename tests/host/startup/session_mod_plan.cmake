# The start-up's mod step in a copy of the program with a mods folder
# beside it.
if(TARGET psx_gen_demo_game)
  add_executable(test_host_session_mod_plan startup/session_mod_plan_test.cpp)
  target_link_libraries(test_host_session_mod_plan PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_host_session_mod_plan PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_host_session_mod_plan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_host_session_mod_plan PRIVATE
    KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>"
    DEMO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(test_host_session_mod_plan kelvanite demo_disc demo_exe_copy)
  gtest_discover_tests(test_host_session_mod_plan DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
# the game host that prints guest RAM ranges when it ends
if(TARGET psx_gen_demo_game AND TARGET psx_gen_openbios)
  add_executable(mod_boot_probe startup/mod_boot_probe_main.cpp)
  target_link_libraries(mod_boot_probe PRIVATE psx_gen_openbios psx_gen_demo_game psx_runtime)
  target_include_directories(mod_boot_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(mod_boot_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests ENABLE_EXPORTS ON)
  target_compile_definitions(test_host_session_mod_plan PRIVATE MOD_BOOT_PROBE="$<TARGET_FILE:mod_boot_probe>")
  add_dependencies(test_host_session_mod_plan mod_boot_probe)
endif()
