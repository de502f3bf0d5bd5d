# The inspection server's video commands over loopback, with the video
# units' fake neighbours.
psx_add_gtest(test_host_video_commands SOURCES probes/video_commands_test.cpp LIBS psx_runtime SDL_THREAD_ERRORS)
