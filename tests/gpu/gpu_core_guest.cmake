# A translated guest program draws through DMA channel 2 linked lists on the
# real runtime; the host compares with the same words fed straight to GP0.
psx_add_guest_program(gpu_dma_draw SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/gpu/gpu_dma_draw.c)
psx_add_harness_test(test_gpu_core_guest GUEST gpu_dma_draw SOURCES gpu_core_guest_test.cpp)
