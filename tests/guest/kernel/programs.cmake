# Guest programs that test the stand-in BIOS's kernel services as a program
# from a disc meets them: each is put on an ISO 9660 image of its own
# (SYSTEM.CNF naming it, plus any FILES: a folder goes on the disc as a
# folder of its name), booted by `kelvanite --headless` through the
# translated BIOS with its writable state (the memory cards) in a folder of
# its own, and checks itself, printing "KTEST <name> PASS" or
# "KTEST <name> FAIL ..." lines on the TTY (ktest.h).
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
  set(file_deps)
  foreach(f ${K_FILES})
    get_filename_component(abs ${f} ABSOLUTE)
    if(IS_DIRECTORY ${abs})
      get_filename_component(folder ${abs} NAME)
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_directory ${abs} ${tree}/${folder})
      file(GLOB_RECURSE inside ${abs}/*)
      list(APPEND file_deps ${inside})
    else()
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${abs} ${tree}/)
      list(APPEND file_deps ${abs})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${iso}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tree}
    COMMAND sh -c "printf 'BOOT = cdrom:\\\\MAIN.EXE;1\\r\\nTCB = 4\\r\\nEVENT = 16\\r\\nSTACK = 801FFF00\\r\\n' > '${tree}/SYSTEM.CNF'"
    COMMAND ${CMAKE_COMMAND} -E copy ${exe} ${tree}/MAIN.EXE
    ${copies}
    COMMAND ${PSX_GENISOIMAGE} -quiet -V KTEST -sysid PLAYSTATION -o ${iso} ${tree}
    DEPENDS guest_${prog} ${exe} ${file_deps}
    COMMENT "Disc of the kernel test ${name}"
    VERBATIM)
  add_custom_target(${prog}_disc ALL DEPENDS ${iso})
  set(work ${CMAKE_BINARY_DIR}/tests/work/${prog})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME bios_kernel_${name} COMMAND kelvanite --headless --memcard-dir ${work} --disc ${iso})
  set_tests_properties(bios_kernel_${name} PROPERTIES
    ENVIRONMENT "PSX_FRAME_LIMIT=${K_FRAMES}"
    WORKING_DIRECTORY ${work}
    TIMEOUT 300
    PASS_REGULAR_EXPRESSION "KTEST ${name} PASS"
    FAIL_REGULAR_EXPRESSION "KTEST ${name} FAIL;FATAL;unknown dispatch")
endfunction()

# one program per family of kernel services

# the ROM library: the C library, the file devices, program loading
set(klib ${CMAKE_CURRENT_LIST_DIR})
set(klib_calls ${klib}/klib_calls.S)
psx_add_bios_disc_test(printf SOURCES ${klib}/printf.c ${klib_calls})
psx_add_bios_disc_test(libc SOURCES ${klib}/libc.c ${klib_calls})
psx_add_bios_disc_test(heap SOURCES ${klib}/heap.c ${klib_calls})
# the cdrom test's files: 700 numbered lines of 10 bytes, and a folder
set(kt_cd_files ${CMAKE_BINARY_DIR}/tests/fixtures/kt_cdrom_files)
set(kt_lines "")
foreach(i RANGE 0 699)
  string(LENGTH "${i}" digits)
  math(EXPR pad "4 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(APPEND kt_lines "line ${zeros}${i}\n")
endforeach()
file(CONFIGURE OUTPUT ${kt_cd_files}/LINES.TXT CONTENT "${kt_lines}")
file(CONFIGURE OUTPUT ${kt_cd_files}/DIR/INNER.TXT CONTENT "inner file\n")
psx_add_bios_disc_test(cdrom SOURCES ${klib}/cdrom.c ${klib_calls}
                       FILES ${kt_cd_files}/LINES.TXT ${kt_cd_files}/DIR)
# LoadExec's second program, linked apart from the first
psx_add_guest_program(kt_child SOURCES ${klib}/child.c LINK_ADDRESS 0x80100000)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tests/fixtures/kt_child/CHILD.EXE
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/guest/kt_child.exe
          ${CMAKE_BINARY_DIR}/tests/fixtures/kt_child/CHILD.EXE
  DEPENDS guest_kt_child ${CMAKE_BINARY_DIR}/guest/kt_child.exe VERBATIM)
psx_add_bios_disc_test(exec SOURCES ${klib}/exec.c ${klib_calls}
                       FILES ${CMAKE_BINARY_DIR}/tests/fixtures/kt_child/CHILD.EXE)
