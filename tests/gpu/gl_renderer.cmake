# The OpenGL renderer: its decisions without a driver, and its drawing
# against the software back end under a real X server with Mesa.
if(NOT WIN32)
  psx_add_gtest(test_gl_sizing SOURCES gl_sizing_test.cpp LIBS psx_gpu)
  psx_add_gtest(test_gl_pgxp SOURCES gl_pgxp_test.cpp LIBS psx_gpu)
  psx_add_gtest(test_gl_present_rules SOURCES gl_present_rules_test.cpp LIBS psx_gpu)
  # the render ring and the present slots without GL
  psx_add_gtest(test_gl_ring SOURCES gl_ring_test.cpp gl_present_thread_test.cpp LIBS psx_gpu)
endif()
# one X server for each whole program: the cases share a window
psx_add_gl_test(test_gl_raster TEST gpu_gl_raster_xvfb SOURCES gl_raster_test.cpp LIBS psx_gpu)
# the presenter in a window of its own
psx_add_gl_test(test_gl_present TEST gpu_gl_present_xvfb SOURCES gl_present_test.cpp LIBS psx_gpu)
# native-wide surfaces, window tiles, scale steps and projected triangles
# against the software back end
psx_add_gl_test(test_gl_wide TEST gpu_gl_wide_xvfb
                SOURCES gl_wide_test.cpp gl_dynres_test.cpp gl_hires_test.cpp gl_projected_test.cpp LIBS psx_gpu)
# the render thread and the present thread against the direct back end
psx_add_gl_test(test_gl_rt TEST gpu_gl_rt_xvfb SOURCES gl_rt_test.cpp LIBS psx_gpu)
if(NOT WIN32)
  # the frame costs once more without GPU timer queries
  add_test(NAME gpu_gl_rt_no_gpu_timer_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_gl_rt>
                   --gtest_filter=GlRenderCosts.*)
  set(gl_rt_env "LIBGL_ALWAYS_SOFTWARE=1;PSX_DYNRES_GPU_TIMER=0")
  if(PSX_SANITIZE)
    list(APPEND gl_rt_env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_tests_properties(gpu_gl_rt_no_gpu_timer_xvfb PROPERTIES ENVIRONMENT "${gl_rt_env}")
endif()
# render passes, stereo eyes and local views on GL through the transaction
psx_add_gl_test(test_gl_render_pass TEST gpu_gl_render_pass_xvfb SOURCES gl_render_pass_test.cpp
                LIBS psx_cg_harness)
