psx_add_gtest(test_timers
  SOURCES timers_test.cpp dma_test_fakes.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/timers.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/dma.cpp ${CMAKE_SOURCE_DIR}/runtime/core/dma_gpu_walk.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/dma_trace.cpp ${CMAKE_SOURCE_DIR}/runtime/core/dma_snapshot.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/dma_gpu_ll.cpp
          ${CMAKE_SOURCE_DIR}/runtime/gpu/gpu_ws_ll_hooks.cpp ${CMAKE_SOURCE_DIR}/runtime/config/psx_switches.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/exec_state.cpp ${CMAKE_SOURCE_DIR}/runtime/core/diag_sink.cpp ${CMAKE_SOURCE_DIR}/runtime/core/boot_phase.cpp ${CMAKE_SOURCE_DIR}/runtime/core/render_pass.cpp ${CMAKE_SOURCE_DIR}/runtime/core/psx_video_timing.cpp ${CMAKE_SOURCE_DIR}/runtime/core/clock_rows.cpp ${CMAKE_SOURCE_DIR}/runtime/core/device_rows.cpp ${CMAKE_SOURCE_DIR}/runtime/core/overlay_hooks.cpp
  LIBS psx_platform)
