# The stand-in BIOS's disc boot in the machine: a disc from the input booted
# from the reset vector through the translated BIOS, for a bounded number of
# guest cycles.
if(TARGET psx_gen_openbios)
  psx_add_fuzz_target(bios_boot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bios_boot_fuzz.cpp
                      LIBS psx_gen_openbios psx_runtime)
  foreach(kind replay fuzz)
    if(TARGET ${kind}_bios_boot)
      target_compile_definitions(${kind}_bios_boot PRIVATE BIOS_ROM="${PSX_BIOS_ROM}")
      add_dependencies(${kind}_bios_boot guest_bios)
    endif()
  endforeach()
endif()
