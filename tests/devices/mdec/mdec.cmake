# The motion decoder: arithmetic, ports and DMA, snapshot; on the real runtime.
psx_add_gtest(test_mdec
  SOURCES mdec/mdec_decoder_test.cpp mdec/mdec_ports_test.cpp mdec/mdec_snapshot_test.cpp
  LIBS psx_runtime)
# ... and behind the real DMA controller, bus and clock.
psx_add_gtest(test_mdec_dma SOURCES mdec/mdec_dma_test.cpp LIBS psx_cg_harness)
