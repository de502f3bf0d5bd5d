# The CD-ROM drive on the real bus, clock and DMA: one test program per
# area of the drive over a shared bench (cdrom_test_support.*).
include(${CMAKE_CURRENT_LIST_DIR}/../disc/disc_fixtures.cmake)
add_library(psx_cdrom_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/cdrom_test_support.cpp)
target_link_libraries(psx_cdrom_test_support PUBLIC psx_disc_test_images psx_cg_harness psx_runtime GTest::gtest)

foreach(unit regs commands read drive accel xa cdda snapshot diag resident)
  psx_add_gtest(test_cdrom_${unit} SOURCES cdrom/cdrom_${unit}_test.cpp LIBS psx_cdrom_test_support)
endforeach()
# the read engine also runs on a CHD that chdman (package mame-tools) makes
target_sources(test_cdrom_read PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../chd/chd_fixture.cpp)
target_link_libraries(test_cdrom_read PRIVATE PkgConfig::PSX_CHD_CODECS)
