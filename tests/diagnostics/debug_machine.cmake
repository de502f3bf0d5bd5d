# The commands over threads, interrupts, timers, recorders, the drive and
# DMA (with the host's disc table: the host area is not cross-built).
if(NOT WIN32)
  psx_add_gtest(test_debug_machine SOURCES debug_machine_test.cpp LIBS psx_runtime)
endif()
