# The post-effect pipeline on a real driver: the chains over the presented
# picture against the software back end's picture of the same stream.
if(NOT WIN32)
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_executable(test_gl_post gl_post_test.cpp)
  target_link_libraries(test_gl_post PRIVATE psx_gpu GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_gl_post PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_gl_post PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME gpu_gl_post_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_gl_post>)
  set(_post_env "LIBGL_ALWAYS_SOFTWARE=1")
  if(PSX_SANITIZE)
    # X11 and Mesa keep allocations past SDL_Quit
    set(_post_env "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_tests_properties(gpu_gl_post_xvfb PROPERTIES ENVIRONMENT "${_post_env}")
endif()
