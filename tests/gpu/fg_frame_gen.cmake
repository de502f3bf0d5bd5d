# Frame generation mathematics: camera fit, vertex placement, pacing, HUD.
psx_add_gtest(test_fg_cam SOURCES fg_cam_test.cpp LIBS psx_gpu)
psx_add_gtest(test_fg_place SOURCES fg_place_test.cpp LIBS psx_gpu)
psx_add_gtest(test_fg_pace SOURCES fg_pace_test.cpp LIBS psx_gpu)
psx_add_gtest(test_fg_hud SOURCES fg_hud_test.cpp LIBS psx_gpu)
# The OpenGL renderer's frame generation through the executor, under X.
psx_add_gl_test(test_gl_fg TEST gpu_gl_fg_xvfb SOURCES gl_fg_test.cpp LIBS psx_gpu)
