# The disc probe on the fixture image and on a path that does not exist.
include(${CMAKE_SOURCE_DIR}/tests/devices/disc/disc_fixtures.cmake)
add_test(NAME discprobe_fixture COMMAND psx_discprobe --crc ${PSX_DISC_FIXTURE_ISO})
set_tests_properties(discprobe_fixture PROPERTIES PASS_REGULAR_EXPRESSION
  "tracks: 1, lead-out [0-9]+.  track 01  data   start 0 +pregap 0.volume: KELVANITE_TEST.serial: SLUS-12345.region: NTSC-U.toc: [0-9a-f]+.crc32: [0-9A-F]+")
add_test(NAME discprobe_missing COMMAND psx_discprobe /nonexistent/disc.cue)
set_tests_properties(discprobe_missing PROPERTIES WILL_FAIL TRUE)
add_test(NAME discprobe_usage COMMAND psx_discprobe)
set_tests_properties(discprobe_usage PROPERTIES WILL_FAIL TRUE)
