# The controller port's save-state record: round trips mid-exchange, the
# older record lengths, clamps, and records refused without a trace.
psx_add_gtest(test_sio_snapshot SOURCES sio/sio_snapshot_test.cpp LIBS psx_runtime)
