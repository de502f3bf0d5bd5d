# Flat-batch throughput of the OpenGL back end (run under an X server).
psx_add_bench(bench_gl_flat_batch SOURCES gl_flat_batch_bench.cpp LIBS psx_runtime)
# One dynamic-resolution step each way at 4x and 2x (run under an X server).
psx_add_bench(bench_gl_dynres_step SOURCES gl_dynres_step_bench.cpp LIBS psx_runtime)
# The demo's frames per second on the OpenGL renderer at 1x and 4x with
# every frame presented, beside the software path (run under an X server).
if(TARGET psx_gen_demo_game)
  psx_add_bench(bench_gl_present SOURCES gl_present_bench.cpp)
  target_include_directories(bench_gl_present PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_gl_present PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>")
  add_dependencies(bench_gl_present kelvanite demo_disc)
endif()
# The post-effect chains' cost per present at 1920 x 1080 (run under an X
# server).
psx_add_bench(bench_gl_post SOURCES gl_post_bench.cpp LIBS psx_runtime)
# The native-wide pass queued against drawn at once (run under an X server).
psx_add_bench(bench_gl_wide_queue SOURCES gl_wide_queue_bench.cpp LIBS psx_runtime)
# The demo at 4x with the render thread off, on, and on with the present
# thread: emulation-thread time per frame and frames per second (run under
# an X server).
if(TARGET psx_gen_demo_game)
  psx_add_bench(bench_gl_render_thread SOURCES gl_render_thread_bench.cpp)
  target_include_directories(bench_gl_render_thread PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_gl_render_thread PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>")
  add_dependencies(bench_gl_render_thread kelvanite demo_disc)
endif()
# The demo's frames per second on the Vulkan renderer at 1x and 4x with
# every frame presented, beside the software window (run under an X server
# with lavapipe).
if(TARGET psx_gen_demo_game)
  psx_add_bench(bench_vk_present SOURCES vk_present_bench.cpp)
  target_include_directories(bench_vk_present PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_vk_present PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>")
  add_dependencies(bench_vk_present kelvanite demo_disc)
endif()
# One frame's mixed primitives drawn by the Vulkan back end at 1x and 4x,
# beside the software back end (run under an X server with lavapipe).
if(NOT WIN32)
  psx_add_bench(bench_vk_draw SOURCES vk_draw_bench.cpp LIBS psx_runtime)
endif()
# One generated frame of frame generation against a real frame at 2x (run
# under an X server).
psx_add_bench(bench_gl_fg SOURCES gl_fg_bench.cpp LIBS psx_runtime)
target_include_directories(bench_gl_fg PRIVATE ${CMAKE_SOURCE_DIR}/tests)
