# Memory bus, code-RAM tracking, mod arenas and the render-pass journal,
# built from source against recording stand-ins of their neighbours and run
# under AddressSanitizer (misaligned accesses at buffer ends must stay inside).
set(_mem_src ${CMAKE_SOURCE_DIR}/runtime/core)
psx_add_gtest(test_memory
  SOURCES memory_map_test.cpp memory_hooks_test.cpp dirty_ram_test.cpp mod_memory_test.cpp
          kernel_patch_tty_test.cpp memory_test_fakes.cpp
          ${_mem_src}/memory.cpp ${_mem_src}/title_bus.cpp ${_mem_src}/memory_mmio.cpp ${_mem_src}/mod_memory.cpp
          ${_mem_src}/render_pass_journal.cpp ${_mem_src}/dirty_ram.cpp ${_mem_src}/kernel_bless.cpp
          ${_mem_src}/kernel_patch_ranges.cpp ${_mem_src}/psx_ram_geometry.cpp ${_mem_src}/guest_tty.cpp
          ${_mem_src}/render_pass.cpp ${_mem_src}/exec_state.cpp ${_mem_src}/diag_sink.cpp ${_mem_src}/boot_phase.cpp ${_mem_src}/device_rows.cpp ${_mem_src}/overlay_hooks.cpp ${CMAKE_SOURCE_DIR}/runtime/config/psx_switches.cpp)
target_include_directories(test_memory PRIVATE ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
target_compile_options(test_memory PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
target_link_options(test_memory PRIVATE -fsanitize=address,undefined)
