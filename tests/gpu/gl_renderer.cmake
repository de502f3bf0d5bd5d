# The OpenGL renderer: its decisions without a driver, and its drawing
# against the software back end under a real X server with Mesa.
if(NOT WIN32)
  psx_add_gtest(test_gl_sizing SOURCES gl_sizing_test.cpp LIBS psx_gpu)
  psx_add_gtest(test_gl_pgxp SOURCES gl_pgxp_test.cpp LIBS psx_gpu)
  psx_add_gtest(test_gl_present_rules SOURCES gl_present_rules_test.cpp LIBS psx_gpu)
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_executable(test_gl_raster gl_raster_test.cpp)
  target_link_libraries(test_gl_raster PRIVATE psx_gpu GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_gl_raster PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_gl_raster PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # one X server for the whole program: the cases share a window
  add_test(NAME gpu_gl_raster_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_gl_raster>)
  set_tests_properties(gpu_gl_raster_xvfb PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
  # the presenter in a window of its own
  add_executable(test_gl_present gl_present_test.cpp)
  target_link_libraries(test_gl_present PRIVATE psx_gpu GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_gl_present PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_gl_present PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME gpu_gl_present_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_gl_present>)
  set_tests_properties(gpu_gl_present_xvfb PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
  # native-wide surfaces, window tiles and scale steps against the
  # software back end
  add_executable(test_gl_wide gl_wide_test.cpp gl_dynres_test.cpp gl_hires_test.cpp gl_projected_test.cpp)
  target_link_libraries(test_gl_wide PRIVATE psx_gpu GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_gl_wide PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_gl_wide PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME gpu_gl_wide_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_gl_wide>)
  set_tests_properties(gpu_gl_wide_xvfb PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
  if(PSX_SANITIZE)
    # X11 and Mesa keep allocations past SDL_Quit
    set_tests_properties(gpu_gl_raster_xvfb gpu_gl_wide_xvfb gpu_gl_present_xvfb PROPERTIES
                         ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
