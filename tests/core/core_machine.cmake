# Machine core units built from source against recording stand-ins of every
# neighbour (tests/core/core_fakes.*): the clock and timing primitives with
# fake devices, and the dispatch loop, traps, interrupts and scheduler with
# host-function rows of test BIOS backends.
set(_core ${CMAKE_SOURCE_DIR}/runtime/core)
set(_core_timing_src
    ${_core}/psx_cycles.cpp ${_core}/psx_load_timing.cpp ${_core}/psx_muldiv.cpp ${_core}/psx_icache.cpp
    ${_core}/psx_state_hooks.cpp ${_core}/exec_state.cpp ${_core}/diag_sink.cpp ${_core}/boot_phase.cpp ${_core}/mod_hooks.cpp
    ${_core}/render_pass.cpp ${_core}/psx_video_timing.cpp ${_core}/clock_rows.cpp ${_core}/device_rows.cpp ${_core}/overlay_hooks.cpp
    ${CMAKE_SOURCE_DIR}/runtime/config/psx_switches.cpp)

psx_add_gtest(test_core_clock
  SOURCES clock_test.cpp timing_test.cpp timing_runs_test.cpp core_fakes.cpp clock_fake_irq.cpp ${_core_timing_src})
target_include_directories(test_core_clock PRIVATE ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)

set(_core_machine_src
    ${_core_timing_src}
    ${_core}/psx_dispatch.cpp ${_core}/psx_bios_backend.cpp ${_core}/psx_game_table.cpp ${_core}/traps.cpp
    ${_core}/interrupts.cpp ${_core}/interrupts_delivery.cpp ${_core}/interrupts_events.cpp ${_core}/interrupts_diag.cpp ${_core}/cpu_exceptions.cpp ${_core}/scheduler.cpp ${_core}/psx_fiber.cpp
    ${CMAKE_SOURCE_DIR}/runtime/platform/psx_fiber_platform_${PSX_PLATFORM_OS}.cpp ${CMAKE_SOURCE_DIR}/runtime/platform/psx_files_${PSX_PLATFORM_OS}.cpp
    ${CMAKE_SOURCE_DIR}/runtime/mods/mod_guest_functions.cpp)
if(WIN32)
  # the Win32 file layer words its failures through the shared message text
  list(APPEND _core_machine_src ${CMAKE_SOURCE_DIR}/runtime/platform/psx_win32_text_win32.cpp)
endif()
psx_add_gtest(test_core_machine
  SOURCES dispatch_test.cpp traps_registry_test.cpp interrupts_test.cpp scheduler_test.cpp core_fakes.cpp machine_test_util.cpp ${_core_machine_src}
  LOCK psx_crash_txt)
target_include_directories(test_core_machine PRIVATE ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
