# A translated guest program draws through DMA channel 2 linked lists on the
# real runtime; the host compares with the same words fed straight to GP0.
set(gpu_guest_ready TRUE)
foreach(f runtime/core/interrupts.cpp runtime/core/scheduler.cpp runtime/core/dma_gpu_ll.cpp
          tests/codegen/cg_harness.cpp)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${f})
    set(gpu_guest_ready FALSE)
  endif()
endforeach()
if(gpu_guest_ready AND COMMAND psx_translate_exe)
  psx_add_guest_program(gpu_dma_draw SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/gpu/gpu_dma_draw.c)
  psx_translate_exe(gpu_dma_draw EXE ${CMAKE_BINARY_DIR}/guest/gpu_dma_draw.exe DEPENDS guest_gpu_dma_draw
                    PREFIX gpu_dma_draw FILES 1)
  psx_add_gtest(test_gpu_core_guest SOURCES gpu_core_guest_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/codegen/cg_harness.cpp
                LIBS psx_gen_gpu_dma_draw psx_runtime)
  target_include_directories(test_gpu_core_guest PRIVATE ${CMAKE_SOURCE_DIR}/tests/codegen
                             ${CMAKE_BINARY_DIR}/generated)
  # The harness writes its blank ROM beside the executable: a folder of its own.
  set_target_properties(test_gpu_core_guest PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests/gpu_core_guest)
  target_compile_definitions(test_gpu_core_guest PRIVATE
                             GPU_DMA_DRAW_EXE="${CMAKE_BINARY_DIR}/guest/gpu_dma_draw.exe")
endif()
