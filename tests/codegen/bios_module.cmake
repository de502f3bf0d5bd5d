# BIOS modules built from the stand-in BIOS by the overlay toolchain and
# loaded into the test program, which exports its symbols as the program
# does (the module binds to the runtime's functions and variables in it).
# The translated stand-in is linked in for what the module needs of the
# runtime (the test registers another image as the compiled-in one), and
# the shell's embedded program translated in the game form.
if(TARGET psx_gen_openbios AND NOT WIN32)
  psx_add_gtest(test_codegen_bios_module SOURCES bios_module_test.cpp LIBS psx_gen_openbios psx_gen_bios_boot_game psx_runtime)
  set_target_properties(test_codegen_bios_module PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(test_codegen_bios_module guest_bios psx_overlay_toolchain bios_boot_disc)
  target_compile_definitions(test_codegen_bios_module PRIVATE
    BIOS_ROM="${PSX_BIOS_ROM}" BIOS_BOOT_EXE="${PSX_BIOS_BOOT_EXE}"
    BIOS_BOOT_DISC="${CMAKE_BINARY_DIR}/tests/fixtures/bios_boot_disc.iso"
    BIOS_PROFILE="${CMAKE_BINARY_DIR}/guest/bios/bios_profile.toml"
    PSX_OVERLAY_TOOLCHAIN="${CMAKE_BINARY_DIR}/bin/overlay_toolchain")
endif()
