# Geometry coprocessor: register moves, commands, perspective transform and
# its host hooks, NCLIP and its records, the projection scale setting.
psx_add_gtest(test_gte
  SOURCES gte/gte_test.cpp gte/gte_commands_test.cpp gte/gte_projection_test.cpp
          gte/gte_dispatch_test.cpp gte/gte_nclip_test.cpp gte/gte_projection_scale_test.cpp
  LIBS psx_runtime LOCK psx_crash_txt)
