psx_host_probe_test(test_host_bios SOURCES startup/bios_resolution_test.cpp)
if(TARGET psx_gen_openbios)
  target_link_libraries(test_host_bios PRIVATE psx_gen_openbios)
endif()
