# The post-effect preset parser: messages, records, built-ins and the
# folders its shader files may come from.
psx_add_gtest(test_post_preset SOURCES post_preset_test.cpp LIBS psx_gpu)
# Their built-in shaders on a real driver.
if(NOT WIN32)
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_executable(test_post_preset_gl post_preset_gl_test.cpp)
  target_link_libraries(test_post_preset_gl PRIVATE psx_gpu GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_post_preset_gl PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_post_preset_gl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME gpu_post_preset_gl_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 640x480x24" $<TARGET_FILE:test_post_preset_gl>)
  set(_pfx_env "LIBGL_ALWAYS_SOFTWARE=1")
  if(PSX_SANITIZE)
    # X11 and Mesa keep allocations past SDL_Quit
    set(_pfx_env "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_tests_properties(gpu_post_preset_gl_xvfb PROPERTIES ENVIRONMENT "${_pfx_env}")
endif()
