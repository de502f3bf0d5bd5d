# Boot through the translated stand-in BIOS: its shell's embedded program
# translated in the game form beside it. The boot test runs four ways: as
# plain tests, natively with its results written out, interpreted
# (PSX_FORCE_INTERP, read once per process) and booted from a disc holding
# the same program, both compared with those results.
if(TARGET psx_gen_openbios AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/core/scheduler.cpp)
  psx_translate_exe(bios_boot_game EXE ${PSX_BIOS_BOOT_EXE} DEPENDS guest_bios_boot PREFIX bios_boot FILES 1)
  # the same program on a disc, named by SYSTEM.CNF in a folder
  find_program(PSX_GENISOIMAGE genisoimage REQUIRED)
  set(disc_tree ${CMAKE_BINARY_DIR}/tests/fixtures/bios_boot_disc)
  set(disc_iso ${CMAKE_BINARY_DIR}/tests/fixtures/bios_boot_disc.iso)
  file(MAKE_DIRECTORY ${disc_tree}/TEST)
  file(WRITE ${disc_tree}/SYSTEM.CNF "BOOT = cdrom:\\TEST\\BOOT.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n")
  add_custom_command(
    OUTPUT ${disc_iso}
    COMMAND ${CMAKE_COMMAND} -E copy ${PSX_BIOS_BOOT_EXE} ${disc_tree}/TEST/BOOT.EXE
    COMMAND ${PSX_GENISOIMAGE} -quiet -V KELVANITE_BOOT -sysid PLAYSTATION -o ${disc_iso} ${disc_tree}
    DEPENDS guest_bios_boot ${PSX_BIOS_BOOT_EXE}
    COMMENT "Making the boot disc of the stand-in BIOS test"
    VERBATIM)
  add_custom_target(bios_boot_disc DEPENDS ${disc_iso})

  psx_add_gtest(test_codegen_bios_boot SOURCES bios_boot_test.cpp
                LIBS psx_gen_openbios psx_gen_bios_boot_game psx_disc_test_images psx_runtime)
  target_compile_definitions(test_codegen_bios_boot PRIVATE
    BIOS_ROM="${PSX_BIOS_ROM}" BIOS_BOOT_EXE="${PSX_BIOS_BOOT_EXE}" BIOS_BOOT_DISC="${disc_iso}")
  add_dependencies(test_codegen_bios_boot guest_bios bios_boot_disc)
  set(result ${CMAKE_BINARY_DIR}/tests/bios_boot_native.txt)
  add_test(NAME codegen_bios_boot_native
           COMMAND test_codegen_bios_boot --gtest_filter=BiosBoot.BootsTheEmbeddedProgram*)
  set_tests_properties(codegen_bios_boot_native PROPERTIES
    ENVIRONMENT "BIOS_BOOT_RESULT_OUT=${result}" FIXTURES_SETUP bios_boot_native
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME codegen_bios_boot_interp
           COMMAND test_codegen_bios_boot --gtest_filter=BiosBoot.BootsTheEmbeddedProgram*)
  set_tests_properties(codegen_bios_boot_interp PROPERTIES
    ENVIRONMENT "PSX_FORCE_INTERP=1;BIOS_BOOT_RESULT_CMP=${result}" FIXTURES_REQUIRED bios_boot_native
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # one boot per process: the disc boots and the shortcuts' boot against
  # the native result
  foreach(disc_case BootsTheSameProgramFromADisc BootsPsxExeWithoutSystemCnf
                    FallsBackToTheRomWhenTheDiscCannotBoot BootSkipAndEventCallTierWorkOnOurBios)
    add_test(NAME codegen_bios_boot_${disc_case}
             COMMAND test_codegen_bios_boot --gtest_filter=BiosBoot.${disc_case})
    set_tests_properties(codegen_bios_boot_${disc_case} PROPERTIES
      ENVIRONMENT "BIOS_BOOT_RESULT_CMP=${result}" FIXTURES_REQUIRED bios_boot_native
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endforeach()
endif()

psx_add_gtest(test_codegen_bios_form SOURCES bios_form_test.cpp LIBS psx_cg_lib)
target_include_directories(test_codegen_bios_form PRIVATE ${CMAKE_SOURCE_DIR}/runtime)
