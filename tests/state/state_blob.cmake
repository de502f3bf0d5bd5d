# State blob writer, loader and compatibility check on a fresh machine.
psx_add_gtest(test_state_blob SOURCES state_blob_test.cpp state_loader_test.cpp state_test_util.cpp
              LIBS psx_cg_harness)
# Save slots, their files and the request queue with its safe-point poll.
psx_add_gtest(test_savestate SOURCES savestate_slots_test.cpp savestate_requests_test.cpp state_test_util.cpp
              LIBS psx_cg_harness)
# Machine digests and the interfaces of the absent netplay.
psx_add_gtest(test_state_digest SOURCES state_digest_test.cpp netplay_interface_test.cpp state_test_util.cpp
              LIBS psx_cg_harness)
