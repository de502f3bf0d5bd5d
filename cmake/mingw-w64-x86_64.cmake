# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The posix thread model is the one whose libstdc++ has std::thread and
# std::mutex; the runtime libraries are linked in statically so the programs
# run (under wine too) without DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PSX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PSX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PSX_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${PSX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${PSX_MINGW_PREFIX}-windres)
set(CMAKE_AR ${PSX_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PSX_MINGW_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_NM ${PSX_MINGW_PREFIX}-nm CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${PSX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the libraries built for this target
set(ENV{PKG_CONFIG_LIBDIR} /usr/${PSX_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests found at build time run through wine, by a launcher that runs a
# program once more only when wine itself failed to start it.
find_program(PSX_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PSX_WINE64 wine64)
if(PSX_WINE64)
  get_filename_component(psx_toolchain_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${psx_toolchain_root}/tools/wine_run.sh ${PSX_WINE64})
endif()
