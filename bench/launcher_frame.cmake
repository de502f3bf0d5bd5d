# The launcher's frame on the window's GL context at 1280 x 720: the
# dashboard drawn, rendered and finished, without the event wait and the
# swap's pacing. Run on llvmpipe under a virtual X display big enough:
#   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_launcher_frame
psx_add_bench(bench_launcher_frame SOURCES launcher_frame_bench.cpp LIBS psx_runtime)
target_include_directories(bench_launcher_frame PRIVATE ${CMAKE_SOURCE_DIR}/tests/launcher ${CMAKE_SOURCE_DIR}/tests)
