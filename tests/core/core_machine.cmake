# Machine core units built from source against recording stand-ins of every
# neighbour (tests/core/core_fakes.*): the clock and timing primitives with
# fake devices, and the dispatch loop, traps, interrupts and scheduler with
# host-function rows of test BIOS backends.
set(_core ${CMAKE_SOURCE_DIR}/runtime/core)
set(_core_timing_src
    ${_core}/psx_cycles.cpp ${_core}/psx_load_timing.cpp ${_core}/psx_muldiv.cpp ${_core}/psx_icache.cpp
    ${CMAKE_SOURCE_DIR}/runtime/state/psx_state_hooks.cpp)

psx_add_gtest(test_core_clock
  SOURCES clock_test.cpp timing_test.cpp core_fakes.cpp clock_fake_irq.cpp ${_core_timing_src})
target_include_directories(test_core_clock PRIVATE ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
