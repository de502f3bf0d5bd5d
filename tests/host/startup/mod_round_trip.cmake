# The launcher's mod provider in this process, then a copy of the program
# booting the demo with the mods folder it left.
find_package(ZLIB QUIET)
if(TARGET psx_gen_demo_game AND ZLIB_FOUND AND NOT WIN32)
  add_executable(test_host_mod_round_trip startup/mod_round_trip_test.cpp)
  target_link_libraries(test_host_mod_round_trip PRIVATE psx_runtime ZLIB::ZLIB GTest::gtest GTest::gtest_main
                        Threads::Threads)
  target_include_directories(test_host_mod_round_trip PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_host_mod_round_trip PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_host_mod_round_trip PRIVATE
    KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>"
    DEMO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(test_host_mod_round_trip kelvanite demo_disc demo_exe_copy)
  gtest_discover_tests(test_host_mod_round_trip DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
