# The VR interface without a runtime and its pose mathematics.
psx_add_gtest(test_gpu_vr SOURCES vr_openxr_test.cpp vr_pose_test.cpp LIBS psx_gpu)
# Interpolation pass planning, the stereo shed policy and motion blending.
psx_add_gtest(test_gpu_render_pass SOURCES render_pass_plan_test.cpp stereo_shed_test.cpp motion_test.cpp
  LIBS psx_gpu)
