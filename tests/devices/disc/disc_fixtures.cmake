# The disc fixture the disc-image tests share: a 2048-byte-sector ISO 9660
# image made by genisoimage from a small tree (SYSTEM.CNF naming the boot
# EXE, the EXE itself, a folder with a multi-sector file and a folder below
# it). Tests derive raw and multi-track images from it in their own scratch
# folders.
include_guard(GLOBAL)

find_program(PSX_GENISOIMAGE genisoimage REQUIRED)
set(PSX_DISC_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/fixtures/disc)
set(PSX_DISC_FIXTURE_ISO ${PSX_DISC_FIXTURE_DIR}/disc.iso CACHE INTERNAL "disc fixture image")
set(_tree ${PSX_DISC_FIXTURE_DIR}/tree)

file(MAKE_DIRECTORY ${_tree}/MOVIES/SUB)
file(WRITE ${_tree}/SYSTEM.CNF "BOOT = cdrom:\\SLUS_123.45;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n")
string(REPEAT "0123456789abcdef" 320 _movie)
file(WRITE ${_tree}/MOVIES/INTRO.STR "${_movie}")
file(WRITE ${_tree}/MOVIES/SUB/DEEP.DAT "deep file\n")

add_custom_command(
  OUTPUT ${PSX_DISC_FIXTURE_ISO}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/guest/trivial.exe ${_tree}/SLUS_123.45
  COMMAND ${PSX_GENISOIMAGE} -quiet -V KELVANITE_TEST -sysid PLAYSTATION -o ${PSX_DISC_FIXTURE_ISO} ${_tree}
  DEPENDS guest_trivial ${CMAKE_BINARY_DIR}/guest/trivial.exe
  COMMENT "Making the disc fixture image"
  VERBATIM)
add_custom_target(disc_fixture_iso DEPENDS ${PSX_DISC_FIXTURE_ISO})

# The test-side image builders (raw sectors, hand-made ISO 9660 layouts).
add_library(psx_disc_test_images STATIC ${CMAKE_CURRENT_LIST_DIR}/disc_test_images.cpp)
target_link_libraries(psx_disc_test_images PUBLIC psx_runtime GTest::gtest)
target_include_directories(psx_disc_test_images PUBLIC ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(psx_disc_test_images disc_fixture_iso)
target_compile_definitions(psx_disc_test_images PUBLIC
  PSX_DISC_FIXTURE_ISO="${PSX_DISC_FIXTURE_ISO}"
  PSX_DISC_FIXTURE_EXE="${CMAKE_BINARY_DIR}/guest/trivial.exe")

# psx_add_disc_test(<name> SOURCES ...): a disc-image test with the builders.
function(psx_add_disc_test name)
  cmake_parse_arguments(D "" "" "SOURCES" ${ARGN})
  psx_add_gtest(${name} SOURCES ${D_SOURCES} LIBS psx_disc_test_images psx_runtime)
endfunction()
