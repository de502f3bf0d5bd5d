# The program with its launcher under a virtual X display: a smoke run, a
# script's shot and a click on Play that boots the demo.
if(TARGET psx_gen_demo_game AND NOT WIN32)
  add_executable(test_launcher_program ${CMAKE_CURRENT_SOURCE_DIR}/launcher_program_test.cpp)
  # keybinds.ini is read back through the keyboard binding store
  target_link_libraries(test_launcher_program PRIVATE psx_config PkgConfig::PSX_LAUNCHER_STB GTest::gtest
                        GTest::gtest_main Threads::Threads)
  target_include_directories(test_launcher_program PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/runtime)
  set_target_properties(test_launcher_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_launcher_program PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>"
                             DEMO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(test_launcher_program kelvanite demo_disc demo_exe_copy)
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME launcher_program_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_launcher_program>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(PSX_SANITIZE)
    set_tests_properties(launcher_program_xvfb PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
