include(${CMAKE_SOURCE_DIR}/tests/devices/disc/disc_fixtures.cmake)

# The start-up probe, twice: with the compiled-in BIOS backend, and as the
# setup host (no backend at all). Tests copy it into scratch package folders.
set(_probe_src ${CMAKE_CURRENT_SOURCE_DIR}/startup/host_probe_main.cpp)
foreach(variant host_probe host_probe_setup)
  add_executable(${variant} ${_probe_src})
  target_link_libraries(${variant} PRIVATE psx_runtime)
  target_include_directories(${variant} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endforeach()
if(TARGET psx_gen_openbios)
  target_link_libraries(host_probe PRIVATE psx_gen_openbios)
endif()

# psx_host_probe_test(<test> SOURCES src... [LIBS lib...]): a test program
# that runs the probes; the disc image builders come with it.
function(psx_host_probe_test test)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  psx_add_gtest(${test} SOURCES ${P_SOURCES} LIBS psx_disc_test_images ${P_LIBS} psx_runtime)
  add_dependencies(${test} host_probe host_probe_setup)
  target_compile_definitions(${test} PRIVATE
    HOST_PROBE="$<TARGET_FILE:host_probe>" HOST_PROBE_SETUP="$<TARGET_FILE:host_probe_setup>"
    BIOS_ROM="${PSX_BIOS_ROM}")
endfunction()
