# Guest programs that test the stand-in BIOS's kernel services as a program
# from a disc meets them: each is put on an ISO 9660 image of its own
# (SYSTEM.CNF naming it, plus any FILES: a folder goes on the disc as a
# folder of its name), booted by `kelvanite --headless` through the
# translated BIOS, and checks itself, printing
# "KTEST <name> PASS" or "KTEST <name> FAIL ..." lines on the TTY (ktest.h).
# The test passes on the PASS line (after the TTY text TTY matches, when
# given); a FAIL line, a fatal trap, an unknown dispatch, a BIOS shortcut
# the program says is unavailable or the output FAIL matches fails it. Each test has a folder of its own
# under tests/work, its memory cards in it; ENV adds environment settings,
# TEST names a second test of the same disc.
#   psx_add_bios_disc_test(<name> SOURCES <file...> [FILES <file...>] [FRAMES <n>]
#                          [TTY <regex>] [FAIL <regex>] [ENV <VAR=value...>]
#                          [TEST <test name>])
find_program(PSX_GENISOIMAGE genisoimage REQUIRED)
file(GLOB kt_headers ${CMAKE_CURRENT_LIST_DIR}/*.h)
function(psx_add_bios_disc_test name)
  cmake_parse_arguments(K "" "FRAMES;TTY;FAIL;TEST" "SOURCES;FILES;ENV" ${ARGN})
  if(NOT TARGET kelvanite)
    return()
  endif()
  if(NOT K_FRAMES)
    set(K_FRAMES 3000)
  endif()
  set(prog kt_${name})
  if(K_TEST)
    # the same disc once more, under other settings
    psx_add_bios_disc_run(${K_TEST} ${name} ${K_FRAMES} "${K_TTY}" "${K_FAIL}" "${K_ENV}")
    return()
  endif()
  psx_add_guest_program(${prog} SOURCES ${K_SOURCES} LINK_ADDRESS 0x80010000)
  set(exe ${CMAKE_BINARY_DIR}/guest/${prog}.exe)
  # the programs include the headers beside them
  add_custom_command(OUTPUT ${exe} APPEND DEPENDS ${kt_headers})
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
  psx_add_bios_disc_run(bios_kernel_${name} ${name} ${K_FRAMES} "${K_TTY}" "${K_FAIL}" "${K_ENV}")
endfunction()

# One test booting the disc of the kernel test <name>.
function(psx_add_bios_disc_run test name frames tty fail env)
  set(iso ${CMAKE_BINARY_DIR}/tests/fixtures/kt_${name}.iso)
  set(work ${CMAKE_BINARY_DIR}/tests/work/${test})
  file(MAKE_DIRECTORY ${work}/cards)
  set(envs PSX_FRAME_LIMIT=${frames} ${env})
  set(fails "KTEST ${name} FAIL" FATAL "unknown dispatch" "unavailable on")
  if(fail)
    list(APPEND fails "${fail}")
  endif()
  add_test(NAME ${test} COMMAND kelvanite --headless --memcard-dir ${work}/cards --disc ${iso})
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "${envs}"
    WORKING_DIRECTORY ${work}
    TIMEOUT 300
    PASS_REGULAR_EXPRESSION "${tty}.*KTEST ${name} PASS"
    FAIL_REGULAR_EXPRESSION "${fails}")
endfunction()

# one program per family of kernel services
set(kdir ${CMAKE_CURRENT_LIST_DIR})
psx_add_bios_disc_test(sys SOURCES ${kdir}/ksys.c ${kdir}/kcalls.S
  TTY "kelvanite bios: no kernel call B0h:5Ah\n.*kelvanite bios: no kernel call C0h:00000123h\n")
psx_add_bios_disc_test(irq SOURCES ${kdir}/kirq.c ${kdir}/kcalls.S)
psx_add_bios_disc_test(exc SOURCES ${kdir}/kexc.c ${kdir}/kcalls.S FRAMES 120
  TTY "kelvanite bios: unresolved exception 0A at [0-9A-F]+\n")
# events: the kernel's own calls, and once more with the machine emulating
# the event calls on the kernel's blocks
psx_add_bios_disc_test(events SOURCES ${kdir}/kevents.c ${kdir}/kcalls.S ENV PSX_BIOS_HLE=0)
psx_add_bios_disc_test(events TEST bios_kernel_events_hle ENV PSX_BIOS_HLE=1 FAIL "bios_backend=LLE")
# threads: switched by the machine's scheduler both ways, through the
# thread control blocks and on host fibers
psx_add_bios_disc_test(threads SOURCES ${kdir}/kthreads.c ${kdir}/kcalls.S)
psx_add_bios_disc_test(threads TEST bios_kernel_threads_fibers ENV PSX_HLE_SCHEDULER=0)
psx_add_bios_disc_test(rcnt SOURCES ${kdir}/krcnt.c ${kdir}/kcalls.S)
psx_add_bios_disc_test(pad SOURCES ${kdir}/kpad.c ${kdir}/kcalls.S)
# the card driver with both slots holding a card, then with slot 2 empty
# (its card file's name taken by a folder)
psx_add_bios_disc_test(card SOURCES ${kdir}/kcard.c ${kdir}/kcalls.S TTY "card: slot 2 holds a card")
psx_add_bios_disc_test(card TEST bios_kernel_card_slot2_empty TTY "card: slot 2 empty")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/work/bios_kernel_card_slot2_empty/cards/card2.mcd)

# the ROM library: the C library, the file devices, program loading
set(klib_calls ${kdir}/klib_calls.S)
psx_add_bios_disc_test(printf SOURCES ${kdir}/printf.c ${klib_calls})
psx_add_bios_disc_test(libc SOURCES ${kdir}/libc.c ${klib_calls})
psx_add_bios_disc_test(heap SOURCES ${kdir}/heap.c ${klib_calls})
# the bu test starts from card files the machine creates formatted: what an
# earlier run left (a card it damaged, say) does not decide this one
psx_add_bios_disc_test(bu SOURCES ${kdir}/bu.c ${klib_calls})
if(TEST bios_kernel_bu)
  set(bu_cards ${CMAKE_BINARY_DIR}/tests/work/bios_kernel_bu/cards)
  add_test(NAME bios_kernel_bu_fresh_cards COMMAND ${CMAKE_COMMAND} -E rm -f ${bu_cards}/card1.mcd ${bu_cards}/card2.mcd)
  set_tests_properties(bios_kernel_bu_fresh_cards PROPERTIES FIXTURES_SETUP bu_fresh_cards)
  set_tests_properties(bios_kernel_bu PROPERTIES FIXTURES_REQUIRED bu_fresh_cards)
endif()
psx_add_bios_disc_test(gpu SOURCES ${kdir}/gpu.c ${klib_calls})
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
psx_add_bios_disc_test(cdrom SOURCES ${kdir}/cdrom.c ${klib_calls}
                       FILES ${kt_cd_files}/LINES.TXT ${kt_cd_files}/DIR)
# LoadExec's second program, linked apart from the first
psx_add_guest_program(kt_child SOURCES ${kdir}/child.c LINK_ADDRESS 0x80100000)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/guest/kt_child.exe APPEND DEPENDS ${kt_headers})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tests/fixtures/kt_child/CHILD.EXE
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/guest/kt_child.exe
          ${CMAKE_BINARY_DIR}/tests/fixtures/kt_child/CHILD.EXE
  DEPENDS guest_kt_child ${CMAKE_BINARY_DIR}/guest/kt_child.exe VERBATIM)
# the program runs twice (_boot), the child's exit ends the run once
psx_add_bios_disc_test(exec SOURCES ${kdir}/exec.c ${klib_calls}
                       FILES ${CMAKE_BINARY_DIR}/tests/fixtures/kt_child/CHILD.EXE
                       TTY "bios: exec 80010000.*bios: exec 80010000"
                       FAIL "bios: exit 00000021.*bios: exit")
