# The GPU, widescreen and precision-layer inspection commands.
psx_add_gtest(test_debug_gpu_cmds SOURCES debug_gpu_cmds_test.cpp LIBS psx_runtime)
# The renderer setting and ring commands against the real GL renderer.
psx_add_gl_test(test_debug_gl_cmds TEST diagnostics_debug_gl_cmds_xvfb SOURCES debug_gl_cmds_test.cpp
                LIBS psx_runtime)
