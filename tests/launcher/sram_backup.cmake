# Battery-save import and clear behind a verified backup.
psx_add_gtest(test_sram_backup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sram_backup_test.cpp LIBS psx_launcher)
