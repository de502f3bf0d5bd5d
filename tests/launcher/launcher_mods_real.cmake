# The Mods pages over the mod runtime's own provider, ending in the
# program's launcher under a virtual X display: its Play boots the demo
# with the mod the pages switched on.
find_package(ZLIB QUIET)
if(TARGET psx_gen_demo_game AND ZLIB_FOUND AND NOT WIN32)
  add_executable(test_launcher_mods_real ${CMAKE_CURRENT_SOURCE_DIR}/launcher_mods_real_test.cpp)
  target_link_libraries(test_launcher_mods_real PRIVATE psx_runtime ZLIB::ZLIB PkgConfig::PSX_LAUNCHER_STB
                        GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_launcher_mods_real PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_launcher_mods_real PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_launcher_mods_real PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>"
                             DEMO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(test_launcher_mods_real kelvanite demo_disc demo_exe_copy)
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME launcher_mods_real_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_launcher_mods_real>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(PSX_SANITIZE)
    set_tests_properties(launcher_mods_real_xvfb PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
