# The VBlank frame, its pause loops, hotkeys, input and presentation, in
# process on SDL's dummy video driver with a hidden window.
pkg_check_modules(PSX_TEST_STB REQUIRED IMPORTED_TARGET stb)
psx_add_gtest(test_host_present
  SOURCES present/vblank_present_test.cpp frame/pause_loops_test.cpp frame/host_events_test.cpp input/frame_input_test.cpp
          present/sw_present_filters_test.cpp present/host_gl_post_test.cpp present/host_gl_fg_test.cpp
          video/window_icon_test.cpp
  LIBS psx_runtime PkgConfig::PSX_TEST_STB)
target_compile_definitions(test_host_present PRIVATE
  PSX_TEST_ICON="${CMAKE_BINARY_DIR}/bin/assets/kelvanite.png")
add_dependencies(test_host_present kelvanite_icon)
# Dynamic resolution through the host's rows onto the OpenGL renderer,
# under a real X server with Mesa.
psx_add_gl_test(test_host_gl_dynres TEST host_gl_dynres_xvfb SOURCES present/host_gl_dynres_test.cpp LIBS psx_runtime)
# Temporal blending through the host's rows onto the OpenGL presenter,
# with an injected clock, under a real X server with Mesa.
psx_add_gl_test(test_host_gl_interp TEST host_gl_interp_xvfb SOURCES present/host_gl_interp_test.cpp LIBS psx_runtime)
# The OpenGL renderer's render-pass row and cost ledger through the host's
# wiring, under a real X server with Mesa.
psx_add_gl_test(test_host_gl_render_pass TEST host_gl_render_pass_xvfb SOURCES present/host_gl_render_pass_test.cpp
                LIBS psx_runtime)
# The inspection server's screenshot commands over a started server.
psx_add_gtest(test_host_present_shot_commands SOURCES present/present_shot_commands_test.cpp
              LIBS psx_runtime PkgConfig::PSX_TEST_STB)
# The render-pass, stereo and VR inspection commands over a started server.
psx_add_gtest(test_host_render_pass_commands SOURCES present/render_pass_commands_test.cpp LIBS psx_runtime)
# The OpenGL renderer's per-frame cost aggregates through "frame_perf",
# under a real X server with Mesa.
psx_add_gl_test(test_host_present_perf_commands TEST host_present_perf_commands_xvfb
                SOURCES present/present_perf_commands_test.cpp LIBS psx_runtime)
