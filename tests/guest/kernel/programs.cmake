# Guest programs that test the stand-in BIOS's kernel services as a program
# from a disc meets them: each is put on an ISO 9660 image of its own
# (SYSTEM.CNF naming it, plus any FILES), booted by `kelvanite --headless`
# through the translated BIOS, and checks itself, printing
# "KTEST <name> PASS" or "KTEST <name> FAIL ..." lines on the TTY (ktest.h).
# The test passes on the PASS line; a FAIL line, a fatal trap or an
# unknown dispatch fails it.
#   psx_add_bios_disc_test(<name> SOURCES <file...> [FILES <file...>] [FRAMES <n>])
find_program(PSX_GENISOIMAGE genisoimage REQUIRED)
function(psx_add_bios_disc_test name)
  cmake_parse_arguments(K "" "FRAMES" "SOURCES;FILES" ${ARGN})
  if(NOT TARGET kelvanite)
    return()
  endif()
  if(NOT K_FRAMES)
    set(K_FRAMES 3000)
  endif()
  set(prog kt_${name})
  psx_add_guest_program(${prog} SOURCES ${K_SOURCES} LINK_ADDRESS 0x80010000)
  set(exe ${CMAKE_BINARY_DIR}/guest/${prog}.exe)
  set(tree ${CMAKE_BINARY_DIR}/tests/fixtures/${prog}_disc)
  set(iso ${CMAKE_BINARY_DIR}/tests/fixtures/${prog}.iso)
  set(copies)
  foreach(f ${K_FILES})
    get_filename_component(abs ${f} ABSOLUTE)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${abs} ${tree}/)
  endforeach()
  add_custom_command(
    OUTPUT ${iso}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tree}
    COMMAND sh -c "printf 'BOOT = cdrom:\\\\MAIN.EXE;1\\r\\nTCB = 4\\r\\nEVENT = 16\\r\\nSTACK = 801FFF00\\r\\n' > '${tree}/SYSTEM.CNF'"
    COMMAND ${CMAKE_COMMAND} -E copy ${exe} ${tree}/MAIN.EXE
    ${copies}
    COMMAND ${PSX_GENISOIMAGE} -quiet -V KTEST -sysid PLAYSTATION -o ${iso} ${tree}
    DEPENDS guest_${prog} ${exe} ${K_FILES}
    COMMENT "Disc of the kernel test ${name}"
    VERBATIM)
  add_custom_target(${prog}_disc ALL DEPENDS ${iso})
  set(work ${CMAKE_BINARY_DIR}/tests/work/${prog})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME bios_kernel_${name} COMMAND kelvanite --headless --disc ${iso})
  set_tests_properties(bios_kernel_${name} PROPERTIES
    ENVIRONMENT "PSX_FRAME_LIMIT=${K_FRAMES}"
    WORKING_DIRECTORY ${work}
    TIMEOUT 300
    PASS_REGULAR_EXPRESSION "KTEST ${name} PASS"
    FAIL_REGULAR_EXPRESSION "KTEST ${name} FAIL;FATAL;unknown dispatch")
endfunction()

# one program per family of kernel services
