# State blob writer, loader and compatibility check on a fresh machine.
psx_add_gtest(test_state_blob SOURCES state_blob_test.cpp state_loader_test.cpp state_test_util.cpp
              LIBS psx_cg_harness)
