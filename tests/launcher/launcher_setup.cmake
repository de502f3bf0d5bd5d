# The launcher's file picking and first-run set-up: the dispatch over a
# stand-in desktop dialog, the built-in browser on scratch folders, the
# wizard's and game panel's decisions, and their windows on a headless
# Dear ImGui context.
if(NOT WIN32)
  psx_add_gtest(test_launcher_setup SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher_pick_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/launcher_setup_wizard_test.cpp
    LIBS psx_runtime)
endif()
# The first run under a virtual X display.
psx_add_gl_test(test_launcher_first_run TEST launcher_first_run_xvfb SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/launcher_first_run_test.cpp LIBS psx_runtime PkgConfig::PSX_LAUNCHER_STB)
# The set-up host in a scratch project under a virtual X display, with our
# generator and the demo disc.
if(TARGET psx_gen_demo_game AND NOT WIN32)
  add_executable(test_launcher_setup_host ${CMAKE_CURRENT_SOURCE_DIR}/launcher_setup_host_test.cpp)
  target_link_libraries(test_launcher_setup_host PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_launcher_setup_host PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_launcher_setup_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_launcher_setup_host PRIVATE KELVANITE_SETUP_HOST="$<TARGET_FILE:kelvanite_setup_host>"
    PSX_CODEGEN_TOOL="$<TARGET_FILE:psx_cg_tool>" DEMO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    DEMO_SEEDS="${CMAKE_BINARY_DIR}/guest/demo/demo_seeds.txt")
  add_dependencies(test_launcher_setup_host kelvanite_setup_host psx_cg_tool demo_disc demo_exe_copy)
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME launcher_setup_host_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_launcher_setup_host>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(PSX_SANITIZE)
    set_tests_properties(launcher_setup_host_xvfb PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
