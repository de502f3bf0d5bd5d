# The stand-in BIOS's ISO 9660 walk (guest C, built for the host here).
psx_add_fuzz_target(bios_iso9660
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bios_iso9660_fuzz.cpp ${CMAKE_SOURCE_DIR}/guest/bios/iso9660.c
  INCLUDES ${CMAKE_SOURCE_DIR}/guest/bios)
