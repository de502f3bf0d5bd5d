# The code generator host's launcher slots as start-up installs them: the
# toolchain step, update check, repair note and optimise job reached
# through the game-info record (test archives made with zlib).
find_package(ZLIB QUIET)
if(NOT WIN32 AND ZLIB_FOUND)
  psx_add_gtest(test_host_codegen_row SOURCES startup/codegen_row_test.cpp LIBS psx_runtime ZLIB::ZLIB)
endif()
