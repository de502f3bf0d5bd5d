# Frame generation: camera fit and vertex placement for one frame of about
# 4,000 projected vertices (a textured landscape mesh under a turning
# camera, with some screen-space vertices and an independently moving
# object).
psx_add_bench(bench_fg_frame_gen SOURCES fg_frame_gen_bench.cpp LIBS psx_gpu)
target_include_directories(bench_fg_frame_gen PRIVATE ${CMAKE_SOURCE_DIR}/tests/gpu)
