# The VBlank frame, its pause loops, hotkeys, input and presentation, in
# process on SDL's dummy video driver with a hidden window.
pkg_check_modules(PSX_TEST_STB REQUIRED IMPORTED_TARGET stb)
psx_add_gtest(test_host_present
  SOURCES present/vblank_present_test.cpp frame/pause_loops_test.cpp frame/host_events_test.cpp input/frame_input_test.cpp
          present/sw_present_filters_test.cpp present/host_gl_post_test.cpp video/window_icon_test.cpp
  LIBS psx_runtime PkgConfig::PSX_TEST_STB)
target_compile_definitions(test_host_present PRIVATE
  PSX_TEST_ICON="${CMAKE_BINARY_DIR}/bin/assets/kelvanite.png")
add_dependencies(test_host_present kelvanite_icon)
# Dynamic resolution through the host's rows onto the OpenGL renderer,
# under a real X server with Mesa.
if(NOT WIN32)
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_executable(test_host_gl_dynres present/host_gl_dynres_test.cpp)
  target_link_libraries(test_host_gl_dynres PRIVATE psx_runtime GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_host_gl_dynres PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_host_gl_dynres PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME host_gl_dynres_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_host_gl_dynres>)
  set_tests_properties(host_gl_dynres_xvfb PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
  if(PSX_SANITIZE)
    set_tests_properties(host_gl_dynres_xvfb PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
# Temporal blending through the host's rows onto the OpenGL presenter,
# with an injected clock, under a real X server with Mesa.
if(NOT WIN32)
  add_executable(test_host_gl_interp present/host_gl_interp_test.cpp)
  target_link_libraries(test_host_gl_interp PRIVATE psx_runtime GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_host_gl_interp PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_host_gl_interp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME host_gl_interp_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_host_gl_interp>)
  set_tests_properties(host_gl_interp_xvfb PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
  if(PSX_SANITIZE)
    set_tests_properties(host_gl_interp_xvfb PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
