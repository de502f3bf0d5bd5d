# The rollback self-check on the demo disc, the program run as a child.
if(TARGET psx_gen_demo_game)
  add_executable(test_host_selfcheck_demo state_glue/selfcheck_demo_test.cpp)
  target_link_libraries(test_host_selfcheck_demo PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_host_selfcheck_demo PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_host_selfcheck_demo PRIVATE
    DEMO_PROGRAM="$<TARGET_FILE:kelvanite>"
    DEMO_GAME_TOML="${CMAKE_BINARY_DIR}/bin/game.toml")
  add_dependencies(test_host_selfcheck_demo kelvanite demo_disc guest_bios_bundled)
  gtest_discover_tests(test_host_selfcheck_demo DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                       PROPERTIES TIMEOUT 900)
endif()
