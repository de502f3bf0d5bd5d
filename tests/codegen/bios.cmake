# Boot through the translated stand-in BIOS: its shell's embedded program
# translated in the game form beside it. The boot test runs three ways: as
# a plain test, natively with its results written out, and interpreted
# (PSX_FORCE_INTERP, read once per process) compared with those results.
if(TARGET psx_gen_openbios AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/core/scheduler.cpp)
  psx_translate_exe(bios_boot_game EXE ${PSX_BIOS_BOOT_EXE} DEPENDS guest_bios_boot PREFIX bios_boot FILES 1)
  psx_add_gtest(test_codegen_bios_boot SOURCES bios_boot_test.cpp
                LIBS psx_gen_openbios psx_gen_bios_boot_game psx_runtime)
  target_compile_definitions(test_codegen_bios_boot PRIVATE
    BIOS_ROM="${PSX_BIOS_ROM}" BIOS_BOOT_EXE="${PSX_BIOS_BOOT_EXE}")
  add_dependencies(test_codegen_bios_boot guest_bios)
  set(result ${CMAKE_BINARY_DIR}/tests/bios_boot_native.txt)
  add_test(NAME codegen_bios_boot_native
           COMMAND test_codegen_bios_boot --gtest_filter=BiosBoot.*)
  set_tests_properties(codegen_bios_boot_native PROPERTIES
    ENVIRONMENT "BIOS_BOOT_RESULT_OUT=${result}" FIXTURES_SETUP bios_boot_native
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME codegen_bios_boot_interp
           COMMAND test_codegen_bios_boot --gtest_filter=BiosBoot.*)
  set_tests_properties(codegen_bios_boot_interp PROPERTIES
    ENVIRONMENT "PSX_FORCE_INTERP=1;BIOS_BOOT_RESULT_CMP=${result}" FIXTURES_REQUIRED bios_boot_native
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()

psx_add_gtest(test_codegen_bios_form SOURCES bios_form_test.cpp LIBS psx_cg_lib)
target_include_directories(test_codegen_bios_form PRIVATE ${CMAKE_SOURCE_DIR}/runtime)
