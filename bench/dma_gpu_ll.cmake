psx_add_bench(bench_dma_gpu_ll
  SOURCES dma_gpu_ll_bench.cpp ${CMAKE_SOURCE_DIR}/runtime/core/dma_gpu_ll.cpp
          ${CMAKE_SOURCE_DIR}/tests/core/dma_test_fakes.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/dma.cpp ${CMAKE_SOURCE_DIR}/runtime/core/dma_gpu_walk.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/dma_trace.cpp ${CMAKE_SOURCE_DIR}/runtime/core/dma_snapshot.cpp ${CMAKE_SOURCE_DIR}/runtime/core/timers.cpp
          ${CMAKE_SOURCE_DIR}/runtime/gpu/gpu_ws_ll_hooks.cpp ${CMAKE_SOURCE_DIR}/runtime/config/psx_switches.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/exec_state.cpp ${CMAKE_SOURCE_DIR}/runtime/core/diag_sink.cpp ${CMAKE_SOURCE_DIR}/runtime/core/boot_phase.cpp ${CMAKE_SOURCE_DIR}/runtime/core/render_pass.cpp ${CMAKE_SOURCE_DIR}/runtime/core/psx_video_timing.cpp ${CMAKE_SOURCE_DIR}/runtime/core/clock_rows.cpp ${CMAKE_SOURCE_DIR}/runtime/core/device_rows.cpp ${CMAKE_SOURCE_DIR}/runtime/core/overlay_hooks.cpp
  LIBS psx_platform)

psx_add_bench(bench_dma_hold SOURCES dma_hold_bench.cpp LIBS psx_cg_harness)
