# A resident pack on the real drive: the drive's bench
# (psx_cdrom_test_support, over psx_cg_harness) with the mod runtime.
psx_add_gtest(test_mods_resident_drive SOURCES mod_resident_drive_test.cpp LIBS psx_cdrom_test_support)
