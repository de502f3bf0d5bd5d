# A disc that is not the configured title's, booted by the program beside
# the demo's game.toml: the wrong-game warning, then the disc's program runs
# interpreted to its end (no translated demo code, no text guard over it).
if(TARGET kelvanite AND TARGET psx_gen_demo_game)
  find_program(PSX_GENISOIMAGE genisoimage REQUIRED)
  set(tree ${CMAKE_BINARY_DIR}/tests/fixtures/foreign_disc)
  set(iso ${CMAKE_BINARY_DIR}/tests/fixtures/foreign_disc.iso)
  add_custom_command(
    OUTPUT ${iso}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tree}
    COMMAND sh -c "printf 'BOOT = cdrom:\\\\MAIN.EXE;1\\r\\n' > '${tree}/SYSTEM.CNF'"
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/guest/foreign_disc.exe ${tree}/MAIN.EXE
    COMMAND ${PSX_GENISOIMAGE} -quiet -V FOREIGN -sysid PLAYSTATION -o ${iso} ${tree}
    DEPENDS guest_foreign_disc ${CMAKE_BINARY_DIR}/guest/foreign_disc.exe
    COMMENT "Disc of another title's program"
    VERBATIM)
  add_custom_target(foreign_disc_iso ALL DEPENDS ${iso})
  set(work ${CMAKE_BINARY_DIR}/tests/work/foreign_disc)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME host_foreign_disc_runs_interpreted COMMAND kelvanite --headless --disc ${iso})
  set_tests_properties(host_foreign_disc_runs_interpreted PROPERTIES
    ENVIRONMENT "PSX_FRAME_LIMIT=600"
    WORKING_DIRECTORY ${work}
    TIMEOUT 300
    PASS_REGULAR_EXPRESSION "expected game ID KLVN-00001.*the disc is not Kelvanite Demo.*runs interpreted.*tty: FOREIGN PASS"
    FAIL_REGULAR_EXPRESSION "FATAL;unknown dispatch;FOREIGN FAIL;text image guard armed")
endif()
