# The disc tray over a real drive and roster, and the fallback game menu
# that changes discs through it.
psx_add_gtest(test_host_disc_tray
  SOURCES drive/disc_tray_test.cpp
  LIBS psx_cdrom_test_support psx_runtime)
