# The Windows cross build (cmake/mingw-w64-x86_64.cmake): what it builds in
# place of the Linux libraries, and what it leaves out.
#
# Debian packages a mingw zlib (libz-mingw-w64-dev) but no mingw build of
# SDL2, liblzma, libzstd or libFLAC: the units that need them are left out
# (the program itself, its window, audio and input, and the CHD codecs).
# {fmt}, toml11, nlohmann-json and stb are used as headers only, and GoogleTest is built
# from Debian's sources.

message(STATUS "Windows build: no mingw SDL2, liblzma, libzstd or libFLAC here; "
               "left out: the program (runtime/host), the SDL window, audio and input layer, "
               "the CHD codecs (compressed CHD images are refused), guest programs, "
               "benchmarks and fuzz targets")

# Header-only packages, reached through a folder of their own so that the
# Linux system headers beside them stay out of the include path.
set(PSX_WIN_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${PSX_WIN_HEADERS})
foreach(entry fmt toml toml.hpp stb nlohmann xxhash.h)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "Windows build: /usr/include/${entry} is missing (tools/setup.sh installs it)")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${PSX_WIN_HEADERS}/${entry} SYMBOLIC)
endforeach()
# seen by every target, as /usr/include is on Linux
include_directories(SYSTEM ${PSX_WIN_HEADERS})

# stb has no mingw package: a pkg-config file of the build's own points the
# tests' pkg-config checks at its headers (the code comes from psx_win_stb).
file(WRITE ${CMAKE_BINARY_DIR}/pkgconfig/stb.pc
     "Name: stb\nDescription: stb headers for the cross build\nVersion: 0\nCflags: -I${PSX_WIN_HEADERS}/stb\n")
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_BINARY_DIR}/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")

add_library(PkgConfig::FMT INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::FMT INTERFACE ${PSX_WIN_HEADERS})
target_compile_definitions(PkgConfig::FMT INTERFACE FMT_HEADER_ONLY)
# stb's image reader and writer compiled once (Linux links Debian's libstb)
add_library(psx_win_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/win_stb_impl.c)
target_include_directories(psx_win_stb SYSTEM PUBLIC ${PSX_WIN_HEADERS} ${PSX_WIN_HEADERS}/stb)
foreach(name PSX_STB PSXGPU_STB PSX_TEST_STB)
  add_library(PkgConfig::${name} ALIAS psx_win_stb)
endforeach()

# GoogleTest for this target from Debian's sources (it names its own GTest:: targets).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# tests that use gmock's matchers only read its headers, as on Linux
target_include_directories(gtest SYSTEM INTERFACE /usr/src/googletest/googlemock/include)

# psx_posix_check(<area>...): fails the build when an area's library above
# the platform layer calls POSIX (by the symbols its archive needs) or one of
# our sources outside runtime/platform includes a POSIX header.
set(PSX_POSIX_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PsxCheckPosix.cmake)
function(psx_posix_check)
  set(areas ${ARGN})
  list(REMOVE_ITEM areas platform)
  psx_area_archives(archive_arg libs ${areas})
  set(stamp ${CMAKE_BINARY_DIR}/posix_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DARCHIVES=${archive_arg}"
            -DRUNTIME=${CMAKE_SOURCE_DIR}/runtime -DSTAMP=${stamp} -P ${PSX_POSIX_CHECK_SCRIPT}
    DEPENDS ${libs} ${PSX_POSIX_CHECK_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PsxCheckCommon.cmake
    COMMENT "Checking the areas above the platform layer for POSIX calls"
    VERBATIM)
  add_custom_target(psx_posix_check ALL DEPENDS ${stamp})
endfunction()
