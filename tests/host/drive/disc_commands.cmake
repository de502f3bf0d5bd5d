# The inspection server's drive, disc, DMA and interrupt commands on the
# whole program running the demo from a title of two discs (one run per
# process).
if(TARGET psx_gen_demo_game)
  add_executable(test_host_disc_commands_demo drive/disc_commands_demo_test.cpp)
  target_link_libraries(test_host_disc_commands_demo PRIVATE psx_gen_openbios psx_gen_demo_game psx_runtime
                        GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_host_disc_commands_demo PRIVATE ${CMAKE_SOURCE_DIR}/tests
                             ${CMAKE_SOURCE_DIR}/tests/diagnostics)
  # beside the program: the bundled BIOS is looked for beside the executable
  set_target_properties(test_host_disc_commands_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_compile_definitions(test_host_disc_commands_demo PRIVATE
    DEMO_PROGRAM="${CMAKE_BINARY_DIR}/bin/kelvanite"
    DEMO_DISC1="${CMAKE_BINARY_DIR}/bin/demo/kelvanite_demo.cue"
    DEMO_DISC2="${CMAKE_BINARY_DIR}/tests/fixtures/demo_disc2.iso"
    DEMO_EXE="${CMAKE_BINARY_DIR}/bin/demo/KLVN_000.01")
  add_dependencies(test_host_disc_commands_demo kelvanite demo_disc demo_disc2 guest_bios_bundled)
  add_test(NAME host_disc_commands_demo COMMAND test_host_disc_commands_demo)
  set_tests_properties(host_disc_commands_demo PROPERTIES ENVIRONMENT "PSX_FRAME_LIMIT=400")
endif()
