# The report writers' formatter and sink, the freeze watchdog's judgement,
# the frame trace's exports and the present image ring.
psx_add_gtest(test_diag_format SOURCES diag_format_test.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_freeze_policy SOURCES freeze_policy_test.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_frame_trace_export SOURCES frame_trace_export_test.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_present_image_ring SOURCES present_image_ring_test.cpp LIBS psx_runtime)

