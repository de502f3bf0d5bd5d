# Tests of the Windows cross build, run under wine. Test units that need
# guest programs (built and translated by our Linux build tools), the build
# tools themselves, disc fixtures made by Linux programs, the ELF overlay
# fixtures or SDL are left out, and named when the build is configured. The
# interpreter's MIPS snippets need only the cross binutils and are kept.
set(PSX_WIN_SKIP_TESTS
    "psx_add_harness_test|psx_harness_guest|psx_cg_harness|psx_gen_|[ (]guest_[a-z]|psx_translate|psx_overlay_toolchain|genisoimage|disc_fixture|ovl_fixture|psx_overlay_test|PSX_CHD_CODECS|_SDL2")
# Units whose test sources are written for POSIX only (a path's c_str() as
# char text, geteuid, M_PI, sanitizer flags); they still run on Linux.
set(PSX_WIN_POSIX_ONLY_TESTS
    config/config_loader config/keybinds config/runtime_settings core/memory
    devices/fmv_hd/fmv_hd devices/cards/memcard_files devices/spu/spu)
# Paths baked into the tests are the build's own; wine finds them on Z:.
set(PSX_TEST_PATH_PREFIX "Z:")
set(PSX_WIN_LEFT_OUT)
foreach(area platform config core interp overlay devices gpu diagnostics state textures mods codegen)
  add_subdirectory(${area})
endforeach()
string(REPLACE ";" ", " left_out "${PSX_WIN_LEFT_OUT}")
message(STATUS "Windows build: test units left out (guest programs, build tools, SDL or POSIX-only sources): ${left_out}")

# The POSIX check (cmake/PsxCheckPosix.cmake) refuses a POSIX call and a
# POSIX header outside the platform layer; the areas themselves pass it as
# part of the build.
add_library(psx_posix_probe STATIC ${CMAKE_SOURCE_DIR}/tests/tools/area_checks/posix_call.cpp)
add_test(NAME posix_check_refuses_a_posix_call
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DARCHIVES=$<TARGET_FILE:psx_posix_probe>
                 -DRUNTIME=${CMAKE_SOURCE_DIR}/tests/tools/area_checks -P ${PSX_POSIX_CHECK_SCRIPT})
set_tests_properties(posix_check_refuses_a_posix_call PROPERTIES
  PASS_REGULAR_EXPRESSION "posix_call.cpp.obj.: calls getpid.*area_checks/posix_call.cpp: #include <unistd.h>")
