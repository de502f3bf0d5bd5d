# Frame generation mathematics: camera fit, vertex placement, pacing, HUD.
psx_add_gtest(test_fg_cam SOURCES fg_cam_test.cpp LIBS psx_gpu)
psx_add_gtest(test_fg_place SOURCES fg_place_test.cpp LIBS psx_gpu)
psx_add_gtest(test_fg_pace SOURCES fg_pace_test.cpp LIBS psx_gpu)
psx_add_gtest(test_fg_hud SOURCES fg_hud_test.cpp LIBS psx_gpu)
